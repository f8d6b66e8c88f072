/*
 * Keeps the on/off state and both captions and rewrites the button's text on each change; the
 * fixed object name lets Of find the helper among the button's direct children.
 */
#include "ui/ToggleCaption.h"

#include <QAbstractButton>

ToggleCaption::ToggleCaption(QAbstractButton* button, QString offCaption, QString onCaption)
    : QObject(button), button_(button), offCaption_(std::move(offCaption)),
      onCaption_(std::move(onCaption)) {
    setObjectName(QStringLiteral("toggleCaption"));
    button_->setText(offCaption_);
}

ToggleCaption* ToggleCaption::Of(const QObject* button) {
    return button ? button->findChild<ToggleCaption*>(QStringLiteral("toggleCaption"),
                                                      Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ToggleCaption::Set(bool on) {
    on_ = on;
    button_->setText(Caption(on_));
}

void ToggleCaption::SetCaptions(const QString& offCaption, const QString& onCaption) {
    // An empty caption keeps the current one, so a language without that text leaves the caption
    // as it was.
    if (!offCaption.isEmpty())
        offCaption_ = offCaption;
    if (!onCaption.isEmpty())
        onCaption_ = onCaption;
    button_->setText(Caption(on_));
}
