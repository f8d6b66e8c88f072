#pragma once
// Builds the window's controls the one way the layout wants them: named as the layout names
// them, with its flat buttons and empty combo boxes, and registered in layout order (the walk
// the language files follow).

#include <QStringList>
#include <QStyle>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QTabWidget;
class QWidget;
class UpDown;

template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

class LayoutKit {
public:
    LayoutKit(QWidget& window, std::function<void(QObject*)> registerComponent)
        : window_(window), register_(std::move(registerComponent)) {}

    void Register(QObject* component) { register_(component); }
    void SetPages(QTabWidget* pages) { pages_ = pages; }

    QLabel* label(QWidget* parent, const char* name, const QString& text);
    QPushButton* button(QWidget* parent, const char* name, const QString& text,
                        QStyle::StandardPixmap icon = QStyle::SP_ArrowRight);
    QLineEdit* edit(QWidget* parent, const char* name, const QString& text, bool readOnly = false);
    QComboBox* combo(QWidget* parent, const char* name, const QStringList& items,
                     bool editable = false);
    UpDown* updown(QWidget* parent, const char* name, Qt::Orientation orientation, int minimum,
                   int maximum, int position);
    QWidget* page(const char* name, const QString& caption); // a new tab of SetPages' control

private:
    QWidget& window_;
    std::function<void(QObject*)> register_;
    QTabWidget* pages_ = nullptr;
};
