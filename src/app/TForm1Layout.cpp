// The main window's top controls and the arrangement of the window; the pages' controls are
// built in TForm1PageLayouts.cpp.

#include "app/LayoutKit.h"
#include "app/MessageLog.h"
#include "app/TForm1.h"
#include "artnet/UdpEndpoint.h"
#include "ui/LogView.h"
#include "ui/ShownPage.h"
#include "ui/ToggleCaption.h"
#include "ui/UpDown.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Every control is registered in the order it is made: the kit's callback puts what it builds into
// components_, and controls made here with new are handed to kit.Register right after.
// Components() lists them in that order, and the language files walk that list. Moving a creation,
// or dropping a kit.Register call, changes that walk and leaves the control out of
// ApplyDesignAppearance's colouring.
void TForm1::BuildLayout() {
    LayoutKit kit(*this, [this](QObject* component) { Register(component); });
    // Top of the window.
    Label1 = kit.label(this, "Label1", QStringLiteral("连接IP:"));
    ComboBox_IP = kit.combo(this, "ComboBox_IP", {});
    ComboBoxSend = kit.combo(this, "ComboBoxSend", {});
    // Hidden, yet still made and registered, so it keeps its place in the component order.
    ComboBoxSend->setVisible(false);
    SpeedButton1 =
        kit.button(this, "SpeedButton1", QStringLiteral("查找节点Node"), QStyle::SP_BrowserReload);
    SpeedButton2 = kit.button(this, "SpeedButton2", QStringLiteral("发现设备Find"),
                              QStyle::SP_FileDialogContentsView);
    SpeedButton3 =
        kit.button(this, "SpeedButton3", QStringLiteral("清除"), QStyle::SP_DialogResetButton);
    // Not made by the kit, so it is registered by hand two lines down; the same pattern follows
    // for Message, PageControl1, GroupBox1, Panel1 and NMUDP1.
    TreeView1 = Named(new QTreeWidget(this), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumWidth(120);
    kit.Register(TreeView1);
    Message = Named(new LogView(MessageLog::kScreenLines, this), "Message");
    Message->setPlainText(QStringLiteral("Message"));
    Message->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    kit.Register(Message);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->setDocumentMode(true);
    shownPage_ = new ShownPage(PageControl1);
    kit.Register(PageControl1);
    GroupBox1 = Named(new QGroupBox(QStringLiteral("language"), this), "GroupBox1");
    kit.Register(GroupBox1);
    Label_fernwave = kit.label(GroupBox1, "Label_fernwave", QStringLiteral("中文/English"));
    Label_fernwave->setCursor(Qt::PointingHandCursor);
    (new QVBoxLayout(GroupBox1))->addWidget(Label_fernwave);
    Panel1 = Named(new QFrame(this), "Panel1");
    kit.Register(Panel1);
    // No caption, only the trash icon; this is the button behind ClearLog.
    SpeedButton10 = kit.button(Panel1, "SpeedButton10", QString(), QStyle::SP_TrashIcon);
    (new QHBoxLayout(Panel1))->addWidget(SpeedButton10);
    // A component that is not a widget: ApplyDesignAppearance's qobject_cast skips it, but it
    // still has a place in Components().
    NMUDP1 = Named(new UdpEndpoint(this), "NMUDP1");
    kit.Register(NMUDP1);

    kit.SetPages(PageControl1);
    // Called in tab order, so the order of these calls is the order of the tabs.
    BuildArtNetPage(kit);
    BuildRdmPage(kit);
    BuildDmxPage(kit);
    BuildViewPage(kit);
    BuildUsartPage(kit);
    BuildIapPage(kit);

    // Screen readers: each label names the box beside it.
    const std::pair<QLabel*, QWidget*> buddies[] = {
        {Label1, ComboBox_IP},       {Label2, ComboBox_MAC},      {Label3, Edit_IPAddr},
        {Label4, Edit_Mask},         {Label11, Edit_gateway},     {Label12, ComboBox_dhcp},
        {Label5, Edit_Universe[0]},  {Label28, Edit_Universe[0]}, {Label29, Edit_Universe[1]},
        {Label30, Edit_Universe[2]}, {Label31, Edit_Universe[3]}, {LabelUIDnum, ComboBox_UID},
        {port, ComboBox_Port},       {Label7, Edit_footprint},    {Label8, ComboBox_personality},
        {Label10, Edit_address},     {Label13, Edit_DeviceName},  {Label14, Edit_Manu},
        {Label15, Edit_Category},    {Label16, Edit_Model},       {Label6, Edit_dmxuni},
        {Label25, ComboBox_Fade},    {Label26, ComboBox_Hold},    {Label21, Edit_viewuni},
        {Label17, ComboBoxPort},     {Label19, ComboBoxIP},       {Label20, Edit_MYIP},
        {Label22, Edit_MYMASK},      {Label23, Edit_MYGW},        {Label24, Edit_Myuniverse},
        {Label27, EditIAP},
    };
    // The table reads the pages' labels and boxes, so it has to follow every Build*Page call.
    // Label5 and Label28 both name Edit_Universe[0].
    for (const auto& [text, box] : buddies)
        text->setBuddy(box);

    // Window arrangement: tree on the left following the bottom, pages across the top, the
    // log below them following every edge, language box top right, Panel1 bottom right.
    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(ComboBox_IP, 1);
    top->addWidget(SpeedButton1);
    top->addWidget(SpeedButton2);
    top->addWidget(SpeedButton3);
    top->addWidget(GroupBox1);
    auto* right = new QVBoxLayout;
    // The pages get three fifths of the right column's spare height and the log two fifths; 500
    // spare pixels split 300 and 200.
    right->addWidget(PageControl1, 3);
    right->addWidget(Message, 2);
    auto* bottomRight = new QHBoxLayout;
    // The stretch pushes Panel1 against the right edge.
    bottomRight->addStretch();
    bottomRight->addWidget(Panel1);
    right->addLayout(bottomRight);
    // The technician widens the tree to read long node names; the width is kept.
    Splitter1 = Named(new QSplitter(Qt::Horizontal, this), "Splitter1");
    // Neither side can be dragged to zero width.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(TreeView1);
    auto* pages = new QWidget(Splitter1);
    right->setContentsMargins(0, 0, 0, 0);
    pages->setLayout(right);
    Splitter1->addWidget(pages);
    // When the window grows, only the pages' side widens; the tree keeps its width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // A starting proportion of 260 to 1000: QSplitter spreads any difference from its real width
    // over both by these weights.
    Splitter1->setSizes({kDefaultTreeWidth, 1000});
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    // The splitter takes all the height under the top row.
    root->addWidget(Splitter1, 1);

    // The window opens on the RDM tab rather than the first one.
    PageControl1->setCurrentWidget(TabSheet2);
}

// Colours are set in two passes: first the whole window, then a single role on selected registered
// widgets. Labels get magenta text, and the tree and the log get a dark base with green text.
// Every other widget keeps the window's colours.
void TForm1::ApplyDesignAppearance() {
    setWindowTitle(
        QStringLiteral("NOVAGATE V1.0.35 灯光WIFI ArtNet sACN RDM DMX512 无线DMX 转码器"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    // A height in pixels rather than points, so the size does not follow the screen's point
    // scaling.
    windowFont.setPixelSize(19);
    setFont(windowFont);
    setAutoFillBackground(true);
    QPalette window = palette();
    window.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    window.setColor(QPalette::WindowText, Qt::white);
    window.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
    window.setColor(QPalette::ButtonText, Qt::white);
    window.setColor(QPalette::Base, QColor(0xA0, 0xA0, 0xA0));
    window.setColor(QPalette::Text, Qt::black);
    // The window's palette is set before the loop. Each widget's palette() read there already
    // carries these colours, so only the one role changed below differs from the window.
    setPalette(window);
    for (QObject* component : components_) {
        auto* widget = qobject_cast<QWidget*>(component);
        if (!widget)
            continue;
        QPalette own = widget->palette();
        if (qobject_cast<QLabel*>(widget)) {
            own.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0xFF));
        } else if (widget == TreeView1 || widget == Message) {
            own.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
            own.setColor(QPalette::Text, QColor(0x00, 0xFF, 0x00));
        } else {
            // These widgets never call setPalette, so they go on inheriting the window's palette.
            continue;
        }
        widget->setPalette(own);
    }
}
