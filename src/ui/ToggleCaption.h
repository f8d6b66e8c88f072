#pragma once
// A two-state button whose caption names its state ("Run"/"Stop", "识别Identify"/"取消识别").
// The state is kept here rather than read back from the caption, so a language file can give
// both states their own captions and a switch of language keeps the state.

#include <QObject>
#include <QString>

class QAbstractButton;

class ToggleCaption : public QObject {
    Q_OBJECT
public:
    // Attaches to button (as its child) and shows the caption of the state "off".
    ToggleCaption(QAbstractButton* button, QString offCaption, QString onCaption);

    static ToggleCaption* Of(const QObject* button); // nullptr for an ordinary button

    bool IsOn() const { return on_; }
    void Set(bool on);
    void Flip() { Set(!on_); }
    // A language's captions; the button shows the one of its current state at once.
    void SetCaptions(const QString& offCaption, const QString& onCaption);
    QString Caption(bool on) const { return on ? onCaption_ : offCaption_; }

private:
    QAbstractButton* button_;
    QString offCaption_;
    QString onCaption_;
    bool on_ = false;
};
