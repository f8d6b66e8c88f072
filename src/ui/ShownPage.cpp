#include "ui/ShownPage.h"

#include <QTabWidget>

ShownPage::ShownPage(QTabWidget* pages)
    : QObject(pages), pages_(pages), page_(pages->currentWidget()) {
    // Also sent when the current page is removed or the first one added.
    connect(pages, &QTabWidget::currentChanged, this,
            [this, pages](int index) { page_ = pages->widget(index); });
}
