// The patch window's controls, their design places and how they follow the window's size.

#include "rdm/TForm2.h"

#include "dmx/DmxFrame.h"
#include "ui/ToggleCaption.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Sets the object name and hands back the same pointer, so a widget can be created and named in
// one expression.
template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

void TForm2::BuildLayout() {
    // Each widget goes into components_ and, with its design rectangle and anchor flags, into
    // placed_, which PlaceControls reads on every resize; right and bottom make it follow that
    // window edge, growX and growY stretch it.
    auto add = [this](QWidget* widget, QRect design, bool right = false, bool bottom = false,
                      bool growX = false, bool growY = false) {
        components_.push_back(widget);
        placed_.push_back({widget, design, right, bottom, growX, growY});
    };
    auto label = [this](const char* name, const QString& text) {
        return Named(new QLabel(text, this), name);
    };
    auto button = [this](const char* name, const QString& text) {
        auto* w = Named(new QPushButton(text, this), name);
        w->setFlat(true);
        w->setCursor(Qt::PointingHandCursor);
        return w;
    };

    PaintBox1 = Named(new PatchPaintBox(*this, this), "PaintBox1");
    PaintBox1->setCursor(Qt::PointingHandCursor);
    // The map alone stretches both ways, so any size the window gains beyond the design goes to
    // its cells.
    add(PaintBox1, {0, 0, 713, 353}, false, false, true, true);

    ListView1 = Named(new QTreeWidget(this), "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    add(ListView1, {728, 32, 177, 321}, true, false, false, true);

    LabelUID = label("LabelUID", kNoUid);
    add(LabelUID, {720, 0, 200, 28}, true);
    LabelAddr = label("LabelAddr", QStringLiteral("Address:001"));
    add(LabelAddr, {576, 360, 160, 28}, false, true);

    // Fader left edges in design pixels, 46 or 47 apart; each fader's two captions sit 8 pixels
    // right of its bar.
    static constexpr std::array<int, kFaders> kFaderLefts = {16,  62,  109, 155, 202, 248,
                                                             295, 341, 388, 434, 481, 528};
    for (int k = 0; k < kFaders; ++k) {
        const QByteArray n = QByteArray::number(k + 1);
        // Names count from 1, ScrollBar1 to ScrollBar12, like the channel captions.
        ScrollBar[k] = Named(new QScrollBar(Qt::Vertical, this), QByteArray("ScrollBar" + n));
        ScrollBar[k]->setRange(0, kLevelMax);
        // Top is full level; the faders start at level 0.
        ScrollBar[k]->setValue(kLevelMax);
        Label_D[k] = label(QByteArray("Label_D" + n), QStringLiteral("0"));
        Label_C[k] = label(QByteArray("Label_C" + n), QString::number(k + 1));
    }
    for (int k = 0; k < kFaders; ++k)
        add(ScrollBar[k], {kFaderLefts[k], 382, 33, 129}, false, true);
    for (int k = 0; k < kFaders; ++k)
        add(Label_C[k], {kFaderLefts[k] + 8, 514, 40, 16}, false, true);
    for (int k = 0; k < kFaders; ++k)
        add(Label_D[k], {kFaderLefts[k] + 8, 362, 40, 18}, false, true);

    ScrollBarDMX = Named(new QScrollBar(Qt::Horizontal, this), "ScrollBarDMX");
    // The bar's value is the frame index of the first fader, so 0..500 keeps all twelve faders
    // inside channels 1 to 512.
    ScrollBarDMX->setRange(0, 500);
    add(ScrollBarDMX, {8, 530, 561, 23}, false, true);

    Label1 = label("Label1", QStringLiteral("域:"));
    add(Label1, {576, 404, 40, 28}, false, true);
    Edit_dmxuni = Named(new QLineEdit(QStringLiteral("0"), this), "Edit_dmxuni");
    add(Edit_dmxuni, {616, 400, 73, 33}, false, true);
    Label1->setBuddy(Edit_dmxuni);
    UpDowndmxuni = Named(new UpDown(Qt::Horizontal, this), "UpDowndmxuni");
    // The arrows run 0..dmx::kMaxUniverse, the same limit the edit box clamps typed text to.
    UpDowndmxuni->setRange(0, dmx::kMaxUniverse);
    UpDowndmxuni->setPosition(0);
    add(UpDowndmxuni, {688, 398, 49, 40}, false, true);

    SpeedButtonclear = button("SpeedButtonclear", QStringLiteral("Clean Up"));
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Full height"));
    SpeedButton2 = button("SpeedButton2", QStringLiteral("Odd"));
    // The ToggleCaption keeps the on/off state behind this button; the click handler reads it back
    // through ToggleCaption::Of.
    new ToggleCaption(SpeedButton2, QStringLiteral("Odd"), QStringLiteral("Even"));
    SpeedButton3 = button("SpeedButton3", QStringLiteral("Read"));
    // This button is hidden and given a 1 by 1 rectangle, yet still recorded for placing.
    SpeedButton3->setVisible(false);
    SpeedButton4 = button("SpeedButton4", QStringLiteral("Save List"));
    SpeedButton5 = button("SpeedButton5", QStringLiteral("Load List"));
    SpeedButton6 = button("SpeedButton6", QStringLiteral("Write"));
    SpeedButton7 = button("SpeedButton7", QStringLiteral("Cancel Identify"));
    add(SpeedButtonclear, {576, 496, 161, 49}, false, true);
    add(SpeedButton1, {568, 444, 81, 41}, false, true);
    add(SpeedButton2, {656, 444, 81, 41}, false, true);
    add(SpeedButton3, {576, 360, 1, 1}, false, true);
    add(SpeedButton4, {744, 444, 161, 41}, false, true);
    add(SpeedButton5, {744, 496, 161, 49}, false, true);
    add(SpeedButton6, {744, 396, 161, 41}, false, true);
    add(SpeedButton7, {744, 352, 161, 41}, false, true);
}

void TForm2::ApplyDesignAppearance() {
    setWindowTitle(QStringLiteral("RDM System"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(16);
    setFont(windowFont);
    // Without auto fill the Window colour set below would not paint the background.
    setAutoFillBackground(true);
    QPalette window = palette();
    window.setColor(QPalette::Window, QColor(0x00, 0x00, 0x00)); // the system frame colour
    window.setColor(QPalette::WindowText, Qt::white);
    window.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    window.setColor(QPalette::ButtonText, Qt::white);
    window.setColor(QPalette::Base, Qt::white);
    window.setColor(QPalette::Text, Qt::black);
    setPalette(window);
}

void TForm2::PlaceControls() {
    // Offsets from the design size. Example: a window 100 wider moves right-anchored controls 100
    // right and widens growing ones by 100; a smaller window shrinks them, never below 0.
    const int dw = width() - kDesignWidth;
    const int dh = height() - kDesignHeight;
    for (const Placed& p : placed_) {
        QRect r = p.design;
        if (p.right)
            r.moveLeft(r.left() + dw);
        if (p.bottom)
            r.moveTop(r.top() + dh);
        if (p.growX)
            r.setWidth(std::max(0, r.width() + dw));
        if (p.growY)
            r.setHeight(std::max(0, r.height() + dh));
        p.widget->setGeometry(r);
    }
    // The universe label takes the room its language needs from the box beside it.
    const QRect box = Edit_dmxuni->geometry();
    // The label may widen to its text but must leave 48 pixels of the box; at the design places
    // (label at 576, box right edge 688) the cap is 64.
    const int need = std::min(Label1->sizeHint().width(), box.right() - Label1->x() - 48);
    if (need > Label1->width()) {
        Label1->resize(need, Label1->height());
        // The box keeps its right and bottom edges and starts where the wider label ends.
        Edit_dmxuni->setGeometry(QRect(QPoint(Label1->x() + need, box.top()), box.bottomRight()));
    }
}

void TForm2::resizeEvent(QResizeEvent* event) {
    // Base handling first, then every recorded widget is placed again from its design rectangle.
    QWidget::resizeEvent(event);
    PlaceControls();
}

void TForm2::CenterOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres on the primary screen's full geometry, e.g. a 920 wide window on a 1920 wide
        // screen at x 0 goes to x 500; with no primary screen it stays put.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}
