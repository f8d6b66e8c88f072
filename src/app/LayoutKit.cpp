#include "app/LayoutKit.h"

#include "ui/UpDown.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

QLabel* LayoutKit::label(QWidget* parent, const char* name, const QString& text) {
    auto* w = Named(new QLabel(text, parent), name);
    Register(w);
    return w;
}

QPushButton* LayoutKit::button(QWidget* parent, const char* name, const QString& text,
                               QStyle::StandardPixmap icon) {
    auto* w = Named(new QPushButton(text, parent), name);
    w->setFlat(true);
    w->setIcon(window_.style()->standardIcon(icon));
    w->setCursor(Qt::PointingHandCursor);
    Register(w);
    return w;
}

QLineEdit* LayoutKit::edit(QWidget* parent, const char* name, const QString& text, bool readOnly) {
    auto* w = Named(new QLineEdit(text, parent), name);
    w->setReadOnly(readOnly);
    Register(w);
    return w;
}

QComboBox* LayoutKit::combo(QWidget* parent, const char* name, const QStringList& items,
                            bool editable) {
    auto* w = Named(new QComboBox(parent), name);
    w->setEditable(editable);
    w->addItems(items);
    w->setCurrentIndex(-1);
    Register(w);
    return w;
}

UpDown* LayoutKit::updown(QWidget* parent, const char* name, Qt::Orientation orientation,
                          int minimum, int maximum, int position) {
    auto* w = Named(new UpDown(orientation, parent), name);
    w->setRange(minimum, maximum);
    w->setPosition(position);
    Register(w);
    return w;
}

QWidget* LayoutKit::page(const char* name, const QString& caption) {
    auto* w = Named(new QWidget(pages_), name);
    pages_->addTab(w, caption);
    Register(w);
    return w;
}
