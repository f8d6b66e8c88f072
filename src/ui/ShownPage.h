#pragma once
// Which page of a tab widget is shown, kept from its currentChanged signal: asking the tab
// widget walks its stack and layout, which per received packet costs more than the packet's
// own handling once those objects have left the cache.

#include <QObject>

class QTabWidget;
class QWidget;

class ShownPage : public QObject {
public:
    explicit ShownPage(QTabWidget* pages);

    QTabWidget* Pages() const { return pages_; }
    QWidget* Page() const { return page_; }
    bool Is(const QWidget* page) const { return page_ == page; }

private:
    QTabWidget* pages_;
    QWidget* page_;
};
