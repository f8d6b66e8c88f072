// The main window's pages: each page's controls with their names, kinds, default texts,
// items, limits and the grid that places them.

#include "app/LayoutKit.h"
#include "app/TForm1.h"
#include "ui/LevelGrid.h"
#include "ui/LiveLabel.h"
#include "ui/PlainCellDelegate.h"
#include "ui/ToggleCaption.h"
#include "ui/UpDown.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Page "Art-Net".
void TForm1::BuildArtNetPage(LayoutKit& kit) {
    // Art-Net page: a node's MAC, address settings and the universes of its four ports. The grid
    // runs rows 0 to 8, column 4 holds ImageA down all of those rows, and empty row 9 takes the
    // spare height.
    TabSheet1 = kit.page("TabSheet1", QStringLiteral("Art-Net"));
    {
        auto* grid = new QGridLayout(TabSheet1);
        Label2 = kit.label(TabSheet1, "Label2", QStringLiteral("设备MAC:"));
        ComboBox_MAC = kit.combo(TabSheet1, "ComboBox_MAC", {});
        Label3 = kit.label(TabSheet1, "Label3", QStringLiteral("IP地址:"));
        Edit_IPAddr = kit.edit(TabSheet1, "Edit_IPAddr", QStringLiteral("2.168.1.168"));
        Label4 = kit.label(TabSheet1, "Label4", QStringLiteral("Mask掩码:"));
        Edit_Mask = kit.edit(TabSheet1, "Edit_Mask", QStringLiteral("255.0.0.0"));
        Label11 = kit.label(TabSheet1, "Label11", QStringLiteral("Gateway网关:"));
        Edit_gateway = kit.edit(TabSheet1, "Edit_gateway", QStringLiteral("2.0.0.1"));
        Label12 = kit.label(TabSheet1, "Label12", QStringLiteral("IP地址类型:"));
        ComboBox_dhcp = kit.combo(
            TabSheet1, "ComboBox_dhcp",
            {QStringLiteral("static ip address"), QStringLiteral("Dynamic DHCP address")});
        Label5 = kit.label(TabSheet1, "Label5", QStringLiteral("Universe:"));
        // Copies the label's current font and changes only the size, so the family and weight
        // carry over.
        QFont heading = Label5->font();
        heading.setPixelSize(24);
        Label5->setFont(heading);
        // Object names count from 1 while the member arrays count from 0: Edit_Universe[0] is
        // named "Edit_Universe1".
        const std::array<const char*, 4> portNames = {"Label28", "Label29", "Label30", "Label31"};
        const std::array<const char*, 4> editNames = {"Edit_Universe1", "Edit_Universe2",
                                                      "Edit_Universe3", "Edit_Universe4"};
        const std::array<const char*, 4> spinNames = {"UpDownUniverse1", "UpDownUniverse2",
                                                      "UpDownUniverse3", "UpDownUniverse4"};
        std::array<QLabel*, 4> portLabels{};
        for (int p = 0; p < 4; ++p) {
            // 'A' + p gives A, B, C, D for p = 0..3. The edits start at "0".."3", and each spinner
            // starts at 0.
            portLabels[p] = kit.label(TabSheet1, portNames[p], QString(QChar('A' + p)));
            Edit_Universe[p] = kit.edit(TabSheet1, editNames[p], QString::number(p));
            QFont small = Edit_Universe[p]->font();
            small.setPixelSize(16);
            Edit_Universe[p]->setFont(small);
            // 0..32767 is the range of Art-Net's 15-bit port address; the DMX, VIEW and USART
            // universe spinners use the same range.
            UpDownUniverse[p] = kit.updown(TabSheet1, spinNames[p], Qt::Vertical, 0, 32767, 0);
        }
        // The named members are filled from the local array so that BuildLayout's buddy table
        // finds them set.
        Label28 = portLabels[0];
        Label29 = portLabels[1];
        Label30 = portLabels[2];
        Label31 = portLabels[3];
        SpeedButton4 = kit.button(TabSheet1, "SpeedButton4", QStringLiteral("读"));
        SpeedButton25 = kit.button(TabSheet1, "SpeedButton25", QStringLiteral("写"));
        SpeedButton6 = kit.button(TabSheet1, "SpeedButton6", QStringLiteral("读IP信息"));
        SpeedButton7 = kit.button(TabSheet1, "SpeedButton7", QStringLiteral("写IP信息"));
        // Hidden but still registered and placed in ipButtons. A layout gives no room to a hidden
        // widget, so the row closes up around it.
        SpeedButton7->setVisible(false);
        SpeedButton71 = kit.button(TabSheet1, "SpeedButton71", QStringLiteral("Test Device IP"));
        ImageA = kit.label(TabSheet1, "ImageA", QString());
        // Bevel1 is made with new, so it is registered by hand. It carries its own grid for the
        // four ports below.
        Bevel1 = Named(new QFrame(TabSheet1), "Bevel1");
        Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
        kit.Register(Bevel1);

        grid->addWidget(Label2, 0, 0);
        grid->addWidget(ComboBox_MAC, 0, 1, 1, 3);
        grid->addWidget(Label3, 1, 0);
        grid->addWidget(Edit_IPAddr, 1, 1, 1, 3);
        grid->addWidget(Label4, 2, 0);
        grid->addWidget(Edit_Mask, 2, 1, 1, 3);
        grid->addWidget(Label11, 3, 0);
        grid->addWidget(Edit_gateway, 3, 1, 1, 3);
        grid->addWidget(Label12, 4, 0);
        grid->addWidget(ComboBox_dhcp, 4, 1, 1, 3);
        auto* ipButtons = new QHBoxLayout;
        ipButtons->addWidget(SpeedButton6);
        ipButtons->addWidget(SpeedButton7);
        ipButtons->addWidget(SpeedButton71);
        ipButtons->addStretch();
        grid->addLayout(ipButtons, 5, 0, 1, 4);
        grid->addWidget(Label5, 6, 0, 1, 4);
        auto* ports = new QGridLayout(Bevel1);
        // Port p takes columns 2p and 2p+1: its letter spans both in row 0, its edit sits in 2p
        // and its spinner in 2p+1 in row 1. Port C (p = 2), for example, uses columns 4 and 5.
        for (int p = 0; p < 4; ++p) {
            ports->addWidget(portLabels[p], 0, p * 2, 1, 2, Qt::AlignCenter);
            ports->addWidget(Edit_Universe[p], 1, p * 2);
            ports->addWidget(UpDownUniverse[p], 1, p * 2 + 1);
        }
        grid->addWidget(Bevel1, 7, 0, 1, 4);
        auto* portButtons = new QHBoxLayout;
        portButtons->addWidget(SpeedButton4);
        portButtons->addWidget(SpeedButton25);
        portButtons->addStretch();
        grid->addLayout(portButtons, 8, 0, 1, 4);
        // Nine rows tall (0..8), kept at the top right of the page.
        grid->addWidget(ImageA, 0, 4, 9, 1, Qt::AlignTop | Qt::AlignRight);
        // The boxes spanning columns 1..3 widen with the page, while the label column keeps its
        // width.
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(9, 1);
    }
}

// Page "RDM".
void TForm1::BuildRdmPage(LayoutKit& kit) {
    // RDM page: one device picked by UID and port, with its read-only facts and its settable name,
    // personality and start address. The rows on screen (manufacturer, model, name, category, ...)
    // are not in creation order, so rearranging the grid leaves Components() and the language walk
    // unchanged, while moving a creation changes them.
    TabSheet2 = kit.page("TabSheet2", QStringLiteral("RDM"));
    {
        auto* grid = new QGridLayout(TabSheet2);
        LabelUIDnum = kit.label(TabSheet2, "LabelUIDnum", QStringLiteral("设备UID:"));
        ComboBox_UID = kit.combo(TabSheet2, "ComboBox_UID", {});
        port = kit.label(TabSheet2, "port", QStringLiteral("端口:"));
        ComboBox_Port = kit.combo(
            TabSheet2, "ComboBox_Port",
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        Label7 = kit.label(TabSheet2, "Label7", QStringLiteral("通道数DMX Footprint："));
        // Footprint, manufacturer, category and model pass true as the kit's fourth argument; the
        // name and address boxes leave it out.
        Edit_footprint = kit.edit(TabSheet2, "Edit_footprint", QStringLiteral("0"), true);
        Label8 = kit.label(TabSheet2, "Label8", QStringLiteral("通道模式Personality:"));
        ComboBox_personality = kit.combo(TabSheet2, "ComboBox_personality", {});
        Label10 = kit.label(TabSheet2, "Label10", QStringLiteral("地址码DMX Address："));
        Edit_address = kit.edit(TabSheet2, "Edit_address", QStringLiteral("1"));
        // 1..512, starting at 1: the same value Edit_address starts with.
        UpDown3 = kit.updown(TabSheet2, "UpDown3", Qt::Horizontal, 1, 512, 1);
        Label13 = kit.label(TabSheet2, "Label13", QStringLiteral("设备名称Device Name："));
        Edit_DeviceName = kit.edit(TabSheet2, "Edit_DeviceName", QStringLiteral("NOVAGATE"));
        Label14 = kit.label(TabSheet2, "Label14", QStringLiteral("厂商Manufacturer："));
        Edit_Manu = kit.edit(TabSheet2, "Edit_Manu", QStringLiteral("FERNWAVE"), true);
        Label15 = kit.label(TabSheet2, "Label15", QStringLiteral("类别Category："));
        Edit_Category = kit.edit(TabSheet2, "Edit_Category", QStringLiteral("/"), true);
        Label16 = kit.label(TabSheet2, "Label16", QStringLiteral("型号Device MODEL："));
        Edit_Model = kit.edit(TabSheet2, "Edit_Model", QStringLiteral("/"), true);
        SpeedButton8 = kit.button(TabSheet2, "SpeedButton8", QStringLiteral("读Read"));
        SpeedButton9 = kit.button(TabSheet2, "SpeedButton9", QStringLiteral("写Write"));
        BitBtn_Identify = kit.button(TabSheet2, "BitBtn_Identify", QStringLiteral("识别Identify"),
                                     QStyle::SP_MessageBoxInformation);
        // The first caption given to ToggleCaption is the button's own text; the second is the
        // other caption it is given.
        new ToggleCaption(BitBtn_Identify, QStringLiteral("识别Identify"),
                          QStringLiteral("取消识别"));
        ImageB = kit.label(TabSheet2, "ImageB", QString());
        ImageB->setCursor(Qt::PointingHandCursor);

        grid->addWidget(LabelUIDnum, 0, 0);
        grid->addWidget(ComboBox_UID, 0, 1, 1, 2);
        grid->addWidget(port, 0, 3);
        grid->addWidget(ComboBox_Port, 0, 4);
        grid->addWidget(Label14, 1, 0);
        grid->addWidget(Edit_Manu, 1, 1, 1, 4);
        grid->addWidget(Label16, 2, 0);
        grid->addWidget(Edit_Model, 2, 1, 1, 4);
        grid->addWidget(Label13, 3, 0);
        grid->addWidget(Edit_DeviceName, 3, 1, 1, 4);
        grid->addWidget(Label15, 4, 0);
        grid->addWidget(Edit_Category, 4, 1, 1, 4);
        grid->addWidget(Label7, 5, 0);
        grid->addWidget(Edit_footprint, 5, 1, 1, 4);
        grid->addWidget(Label8, 6, 0);
        grid->addWidget(ComboBox_personality, 6, 1, 1, 4);
        grid->addWidget(Label10, 7, 0);
        grid->addWidget(Edit_address, 7, 1);
        // The spinner sits beside a one-column address box, so the box does not widen as far as
        // the full-width boxes above it.
        grid->addWidget(UpDown3, 7, 2, Qt::AlignLeft);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(SpeedButton8);
        buttons->addWidget(SpeedButton9);
        buttons->addWidget(BitBtn_Identify);
        buttons->addStretch();
        grid->addLayout(buttons, 8, 0, 1, 5);
        // Column 5, rows 0..8, like ImageA on the Art-Net page.
        grid->addWidget(ImageB, 0, 5, 9, 1, Qt::AlignTop | Qt::AlignRight);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(9, 1);
    }
}

// Page "DMX".
void TForm1::BuildDmxPage(LayoutKit& kit) {
    // DMX page: twelve faders in a row, a universe row with send controls, an output status label
    // and, on the right, the scene list with its fade and hold times.
    TabSheet3 = kit.page("TabSheet3", QStringLiteral("DMX"));
    {
        auto* grid = new QGridLayout(TabSheet3);
        auto* faders = new QGridLayout;
        for (int i = 0; i < 12; ++i) {
            // n runs "1".."12", giving Label_D1, ScrollBar1, Label_C1 through Label_D12,
            // ScrollBar12, Label_C12.
            const QByteArray n = QByteArray::number(i + 1);
            Label_D[i] = kit.label(TabSheet3, QByteArray("Label_D" + n).constData(),
                                   QStringLiteral("Label_D") + QString::number(i + 1));
            ScrollBar[i] = Named(new QScrollBar(Qt::Vertical, TabSheet3),
                                 QByteArray("ScrollBar" + n).constData());
            // One DMX level byte per fader. A vertical QScrollBar puts its minimum at the top, so
            // 0 is the top position.
            ScrollBar[i]->setRange(0, 255);
            ScrollBar[i]->setMinimumHeight(140);
            kit.Register(ScrollBar[i]);
            Label_C[i] = kit.label(TabSheet3, QByteArray("Label_C" + n).constData(),
                                   QStringLiteral("Label_C") + QString::number(i + 1));
            // Level and channel numbers have at most three digits.
            Label_D[i]->setFixedWidth(48);
            Label_C[i]->setFixedWidth(48);
            Label_D[i]->setAlignment(Qt::AlignCenter);
            Label_C[i]->setAlignment(Qt::AlignCenter);
            // Fader i takes column i: level label in row 0, bar in row 1, channel label in row 2.
            faders->addWidget(Label_D[i], 0, i, Qt::AlignHCenter);
            faders->addWidget(ScrollBar[i], 1, i, Qt::AlignHCenter);
            faders->addWidget(Label_C[i], 2, i, Qt::AlignHCenter);
        }
        ScrollBarDMX = Named(new QScrollBar(Qt::Horizontal, TabSheet3), "ScrollBarDMX");
        // 0..500; 500 plus the twelve faders comes to 512.
        ScrollBarDMX->setRange(0, 500);
        kit.Register(ScrollBarDMX);
        // Row 3, spanning all twelve fader columns.
        faders->addWidget(ScrollBarDMX, 3, 0, 1, 12);
        Label6 = kit.label(TabSheet3, "Label6", QStringLiteral("Universe:"));
        QFont own = Label6->font();
        own.setPixelSize(19);
        Label6->setFont(own);
        Edit_dmxuni = kit.edit(TabSheet3, "Edit_dmxuni", QStringLiteral("0"));
        UpDowndmxuni = kit.updown(TabSheet3, "UpDowndmxuni", Qt::Horizontal, 0, 32767, 0);
        SpeedButton11 = kit.button(TabSheet3, "SpeedButton11", QStringLiteral("清除"),
                                   QStyle::SP_DialogResetButton);
        SpeedButton_dmxsend = kit.button(TabSheet3, "SpeedButton_dmxsend", QStringLiteral("发送"),
                                         QStyle::SP_MediaPlay);
        SpeedButton_dmxstop = kit.button(TabSheet3, "SpeedButton_dmxstop",
                                         QStringLiteral("停止输出"), QStyle::SP_MediaStop);
        Label_dmxout = kit.label(TabSheet3, "Label_dmxout", QString());
        Label_dmxout->setProperty("hasCaption", false); // written by the page as output runs
        Label_dmxout->setWordWrap(true);
        // No branch gap at the left of the rows, since the list has no children.
        ListView1 = Named(new QTreeWidget(TabSheet3), "ListView1");
        ListView1->setRootIsDecorated(false);
        kit.Register(ListView1);
        SpeedButton_Add = kit.button(TabSheet3, "SpeedButton_Add", QStringLiteral("添加"));
        SpeedButton_Delete = kit.button(TabSheet3, "SpeedButton_Delete", QStringLiteral("删除"));
        SpeedButton18 =
            kit.button(TabSheet3, "SpeedButton18", QStringLiteral("Run"), QStyle::SP_MediaPlay);
        new ToggleCaption(SpeedButton18, QStringLiteral("Run"), QStringLiteral("Stop"));
        SpeedButton22 =
            kit.button(TabSheet3, "SpeedButton22", QString(), QStyle::SP_DialogSaveButton);
        Label25 = kit.label(TabSheet3, "Label25", QStringLiteral("渐变ms:"));
        Label26 = kit.label(TabSheet3, "Label26", QStringLiteral("保持ms:"));
        // One list feeds both boxes, so editing it changes the fade and hold choices together.
        const QStringList times = {"100", "500", "1000", "2000", "3000", "4000", "5000", "10000"};
        ComboBox_Fade = kit.combo(TabSheet3, "ComboBox_Fade", times, true);
        ComboBox_Hold = kit.combo(TabSheet3, "ComboBox_Hold", times, true);

        auto* universe = new QHBoxLayout;
        universe->addWidget(Label6);
        universe->addWidget(Edit_dmxuni);
        universe->addWidget(UpDowndmxuni);
        universe->addWidget(SpeedButton11);
        universe->addWidget(SpeedButton_dmxsend);
        universe->addWidget(SpeedButton_dmxstop);
        universe->addStretch();
        auto* scenes = new QGridLayout;
        scenes->addWidget(ListView1, 0, 0, 1, 4);
        scenes->addWidget(Label25, 1, 0);
        scenes->addWidget(ComboBox_Fade, 1, 1);
        scenes->addWidget(Label26, 1, 2);
        scenes->addWidget(ComboBox_Hold, 1, 3);
        scenes->addWidget(SpeedButton_Add, 2, 0);
        scenes->addWidget(SpeedButton_Delete, 2, 1);
        scenes->addWidget(SpeedButton18, 2, 2);
        scenes->addWidget(SpeedButton22, 2, 3, Qt::AlignRight);
        // The faders, the universe row and the status label stack in column 0. The scene block
        // spans those three rows in column 1, which alone stretches, so the 48-pixel fader columns
        // keep their width.
        grid->addLayout(faders, 0, 0);
        grid->addLayout(universe, 1, 0);
        grid->addWidget(Label_dmxout, 2, 0);
        grid->addLayout(scenes, 0, 1, 3, 1);
        grid->setColumnStretch(1, 1);
    }
}

// Page "VIEW".
void TForm1::BuildViewPage(LayoutKit& kit) {
    // VIEW page: two tool rows above the level grid, and the sources and universes lists below it.
    TabSheet4 = kit.page("TabSheet4", QStringLiteral("VIEW"));
    {
        auto* grid = new QGridLayout(TabSheet4);
        Label21 = kit.label(TabSheet4, "Label21", QStringLiteral("Universe:"));
        Edit_viewuni = kit.edit(TabSheet4, "Edit_viewuni", QStringLiteral("0"));
        UpDownviewuni = kit.updown(TabSheet4, "UpDownviewuni", Qt::Horizontal, 0, 32767, 0);
        StringGrid = Named(new LevelGrid(TabSheet4), "StringGrid");
        // Cells of 35 by 18 pixels; GridWidthRatio stays 0 until start-up takes a width from this
        // grid.
        StringGrid->SetColumnWidth(35);
        StringGrid->SetRowHeight(18);
        kit.Register(StringGrid);
        LabelLevelFormat = kit.label(TabSheet4, "LabelLevelFormat", QStringLiteral("电平显示:"));
        ComboBoxLevelFormat = kit.combo(
            TabSheet4, "ComboBoxLevelFormat",
            {QStringLiteral("十进制"), QStringLiteral("百分比"), QStringLiteral("十六进制")});
        // Decimal is the first choice; the saved choice comes later from config.cfg.
        ComboBoxLevelFormat->setCurrentIndex(0);
        // This page's buddies are set here, not in BuildLayout's table; the same goes for
        // LabelCompare, LabelViewDetails and the source labels.
        LabelLevelFormat->setBuddy(ComboBoxLevelFormat);
        SpeedButton23 = kit.button(TabSheet4, "SpeedButton23", QStringLiteral("录制"),
                                   QStyle::SP_DialogYesButton);
        new ToggleCaption(SpeedButton23, QStringLiteral("录制"), QStringLiteral("停止"));
        // Hidden but still registered and in the top row, like SpeedButton24 below.
        SpeedButton23->setVisible(false);
        SpeedButton24 =
            kit.button(TabSheet4, "SpeedButton24", QStringLiteral("播放"), QStyle::SP_MediaPlay);
        SpeedButton24->setVisible(false);
        ImageC = kit.label(TabSheet4, "ImageC", QString());
        auto* top = new QHBoxLayout;
        top->addWidget(Label21);
        top->addWidget(Edit_viewuni);
        top->addWidget(UpDownviewuni);
        top->addWidget(SpeedButton23);
        top->addWidget(SpeedButton24);
        top->addSpacing(16);
        top->addWidget(LabelLevelFormat);
        top->addWidget(ComboBoxLevelFormat);
        top->addStretch();
        top->addWidget(ImageC);
        // Fault-finding, under the universe box.
        SpeedButtonFlicker = kit.button(TabSheet4, "SpeedButtonFlicker", QStringLiteral("查找闪烁"),
                                        QStyle::SP_FileDialogContentsView);
        new ToggleCaption(SpeedButtonFlicker, QStringLiteral("查找闪烁"),
                          QStringLiteral("清除标记"));
        SpeedButtonHold = kit.button(TabSheet4, "SpeedButtonHold", QStringLiteral("保持快照"),
                                     QStyle::SP_DialogSaveButton);
        new ToggleCaption(SpeedButtonHold, QStringLiteral("保持快照"), QStringLiteral("释放快照"));
        SpeedButtonHistory = kit.button(TabSheet4, "SpeedButtonHistory", QStringLiteral("通道历史"),
                                        QStyle::SP_FileDialogDetailedView);
        LabelCompare = kit.label(TabSheet4, "LabelCompare", QStringLiteral("对比域:"));
        Edit_compareuni = kit.edit(TabSheet4, "Edit_compareuni", QString());
        // QIntValidator passes empty text as Intermediate, so the box can stay empty, as it
        // starts.
        Edit_compareuni->setValidator(new QIntValidator(0, 32767, Edit_compareuni));
        Edit_compareuni->setMaximumWidth(80);
        LabelCompare->setBuddy(Edit_compareuni);
        SpeedButtonExport = kit.button(TabSheet4, "SpeedButtonExport", QStringLiteral("导出"),
                                       QStyle::SP_DialogSaveButton);
        // Made with new, not by the kit, so it is registered by hand.
        LabelViewDetails = Named(new LiveLabel(TabSheet4), "LabelViewDetails");
        kit.Register(LabelViewDetails);
        LabelViewDetails->setBuddy(StringGrid);
        LabelViewDetails->setProperty("hasCaption", false); // its text follows the levels
        auto* tools = new QHBoxLayout;
        tools->addWidget(SpeedButtonFlicker);
        tools->addWidget(SpeedButtonHold);
        tools->addWidget(SpeedButtonHistory);
        tools->addSpacing(16);
        tools->addWidget(LabelCompare);
        tools->addWidget(Edit_compareuni);
        tools->addSpacing(16);
        tools->addWidget(SpeedButtonExport);
        tools->addSpacing(16);
        // Stretch 1 gives this label all the tools row's spare width.
        tools->addWidget(LabelViewDetails, 1);
        auto* head = new QVBoxLayout;
        head->addLayout(top);
        head->addLayout(tools);
        grid->addLayout(head, 0, 0);
        grid->addWidget(StringGrid, 1, 0);
        LabelSources = kit.label(TabSheet4, "LabelSources", QStringLiteral("Sources:"));
        LabelSourceWarning = kit.label(TabSheet4, "LabelSourceWarning", QString());
        LabelSourceWarning->setWordWrap(true);
        LabelSourceWarning->setStyleSheet(QStringLiteral("color: #ff6060; font-weight: bold"));
        ListViewSources = Named(new QTreeWidget(TabSheet4), "ListViewSources");
        // Six columns, one for each header label below.
        ListViewSources->setColumnCount(6);
        ListViewSources->setHeaderLabels({QStringLiteral("IP"), QStringLiteral("Node"),
                                          QStringLiteral("Packets/s"), QStringLiteral("Last seen"),
                                          QStringLiteral("Seq. errors"),
                                          QStringLiteral("Changed/s")});
        ListViewSources->setRootIsDecorated(false);
        // The rows are for reading only: none can be selected.
        ListViewSources->setSelectionMode(QAbstractItemView::NoSelection);
        // One line a row: a changed text does not measure every row again.
        ListViewSources->setUniformRowHeights(true);
        // Plain text cells: the style's item drawing costs most of a refresh of the counts.
        ListViewSources->setItemDelegate(new PlainCellDelegate(ListViewSources));
        kit.Register(ListViewSources);
        LabelSources->setBuddy(ListViewSources);
        LabelSourceWarning->setBuddy(ListViewSources);
        ListViewUniverses = Named(new QTreeWidget(TabSheet4), "ListViewUniverses");
        ListViewUniverses->setColumnCount(3);
        ListViewUniverses->setUniformRowHeights(true);
        ListViewUniverses->setHeaderLabels(
            {QStringLiteral("Universe"), QStringLiteral("Packets/s"), QStringLiteral("Sources")});
        (new QTreeWidgetItem(ListViewUniverses, {QStringLiteral("Every universe seen")}))
            ->setFirstColumnSpanned(true);
        kit.Register(ListViewUniverses);
        // Under the grid, so the grid keeps the page's whole width and three-digit levels
        // stay readable in all 16 columns.
        auto* watched = new QVBoxLayout;
        watched->addWidget(LabelSources);
        watched->addWidget(ListViewSources, 1);
        watched->addWidget(LabelSourceWarning);
        auto* sources = new QHBoxLayout;
        // The sources list gets three fifths of the row's width and the universes list two fifths.
        sources->addLayout(watched, 3);
        sources->addWidget(ListViewUniverses, 2);
        grid->addLayout(sources, 2, 0);
        // The grid's row gets three parts of the spare height and the lists' row one part; the
        // head row gets none.
        grid->setRowStretch(1, 3);
        grid->setRowStretch(2, 1);
        // The heading and three to eight sources: the grid keeps most of the height.
        for (QTreeWidget* list : {ListViewSources, ListViewUniverses}) {
            list->setMinimumHeight(72);
            // Past 168 pixels the lists stop growing, so any further height goes to the level
            // grid.
            list->setMaximumHeight(168);
        }
    }
}

// Page "USART".
void TForm1::BuildUsartPage(LayoutKit& kit) {
    // USART page: a serial port with a device's address settings on the left, and in GroupBox2 on
    // the right four numbered steps for a program update with a progress bar. Rows 0..6 hold the
    // settings, and empty row 7 takes the spare height.
    TabSheet5 = kit.page("TabSheet5", QStringLiteral("USART"));
    {
        auto* grid = new QGridLayout(TabSheet5);
        Label17 = kit.label(TabSheet5, "Label17", QStringLiteral("串口Port:"));
        ComboBoxPort = kit.combo(TabSheet5, "ComboBoxPort", {});
        Label19 = kit.label(TabSheet5, "Label19", QStringLiteral("IP地址类型:"));
        ComboBoxIP = kit.combo(TabSheet5, "ComboBoxIP",
                               {QStringLiteral("静态IP地址"), QStringLiteral("动态DHCP地址")});
        Label20 = kit.label(TabSheet5, "Label20", QStringLiteral("IP地址:"));
        Edit_MYIP = kit.edit(TabSheet5, "Edit_MYIP", QStringLiteral("2.168.1.168"));
        Label22 = kit.label(TabSheet5, "Label22", QStringLiteral("Mask掩码:"));
        Edit_MYMASK = kit.edit(TabSheet5, "Edit_MYMASK", QStringLiteral("255.0.0.0"));
        Label23 = kit.label(TabSheet5, "Label23", QStringLiteral("Gateway网关:"));
        Edit_MYGW = kit.edit(TabSheet5, "Edit_MYGW", QStringLiteral("2.0.0.1"));
        Label24 = kit.label(TabSheet5, "Label24", QStringLiteral("Universe:"));
        Edit_Myuniverse = kit.edit(TabSheet5, "Edit_Myuniverse", QStringLiteral("0"));
        // The same 0..32767 range as the other universe spinners.
        UpDownMyuniverse = kit.updown(TabSheet5, "UpDownMyuniverse", Qt::Horizontal, 0, 32767, 0);
        SpeedButtonReadIP = kit.button(TabSheet5, "SpeedButtonReadIP", QStringLiteral("读IP信息"));
        SpeedButtonWriteIP =
            kit.button(TabSheet5, "SpeedButtonWriteIP", QStringLiteral("写IP信息"));
        SpeedButton14 = kit.button(TabSheet5, "SpeedButton14", QStringLiteral("恢复出厂IP"));
        GroupBox2 =
            Named(new QGroupBox(QStringLiteral("NOVAGATE程序升级"), TabSheet5), "GroupBox2");
        kit.Register(GroupBox2);
        SpeedButton15 = kit.button(GroupBox2, "SpeedButton15", QStringLiteral("第一：打开文件File"),
                                   QStyle::SP_DialogOpenButton);
        SpeedButton12 =
            kit.button(GroupBox2, "SpeedButton12", QStringLiteral("第二：发送程序更新命令"));
        Label18 = kit.label(GroupBox2, "Label18", QStringLiteral("第三： 所有设备重新上电连接"));
        SpeedButton13 =
            kit.button(GroupBox2, "SpeedButton13", QStringLiteral("第四：开始IAP更新程序"));
        // Icon only, in the cell beside the open-file step.
        SavePatch = kit.button(GroupBox2, "SavePatch", QString(), QStyle::SP_DialogSaveButton);
        ProgressBarIAP = Named(new QProgressBar(GroupBox2), "ProgressBarIAP");
        // A percentage, starting empty.
        ProgressBarIAP->setRange(0, 100);
        ProgressBarIAP->setValue(0);
        kit.Register(ProgressBarIAP);
        // Setting this grid on GroupBox2 places the step controls already made as its children.
        // The steps run top to bottom, with the progress bar last.
        auto* update = new QGridLayout(GroupBox2);
        update->addWidget(SpeedButton15, 0, 0);
        update->addWidget(SavePatch, 0, 1);
        update->addWidget(SpeedButton12, 1, 0, 1, 2);
        update->addWidget(Label18, 2, 0, 1, 2);
        update->addWidget(SpeedButton13, 3, 0, 1, 2);
        update->addWidget(ProgressBarIAP, 4, 0, 1, 2);

        grid->addWidget(Label17, 0, 0);
        grid->addWidget(ComboBoxPort, 0, 1, 1, 2);
        grid->addWidget(Label19, 1, 0);
        grid->addWidget(ComboBoxIP, 1, 1, 1, 2);
        grid->addWidget(Label20, 2, 0);
        grid->addWidget(Edit_MYIP, 2, 1, 1, 2);
        grid->addWidget(Label22, 3, 0);
        grid->addWidget(Edit_MYMASK, 3, 1, 1, 2);
        grid->addWidget(Label23, 4, 0);
        grid->addWidget(Edit_MYGW, 4, 1, 1, 2);
        grid->addWidget(Label24, 5, 0);
        grid->addWidget(Edit_Myuniverse, 5, 1);
        grid->addWidget(UpDownMyuniverse, 5, 2, Qt::AlignLeft);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(SpeedButtonReadIP);
        buttons->addWidget(SpeedButtonWriteIP);
        buttons->addWidget(SpeedButton14);
        buttons->addStretch();
        grid->addLayout(buttons, 6, 0, 1, 3);
        // Column 3, spanning rows 0..7, beside the settings.
        grid->addWidget(GroupBox2, 0, 3, 8, 1);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(7, 1);
    }
}

// Page "IAP".
void TForm1::BuildIapPage(LayoutKit& kit) {
    // IAP page: instructions in Memo1 on the left, and the file, reset, start and speed controls
    // on the right. Under them, across all three columns, are the start marker and the progress
    // bar.
    TabSheet6 = kit.page("TabSheet6", QStringLiteral("IAP"));
    {
        auto* grid = new QGridLayout(TabSheet6);
        Label27 = kit.label(TabSheet6, "Label27", QStringLiteral("IAP起始标记25位"));
        // The default marker is exactly 25 characters, the count Label27's caption gives.
        EditIAP = kit.edit(TabSheet6, "EditIAP", QStringLiteral("TALVEN-MARK7 LOADER-ON Q3"));
        SpeedButton16 = kit.button(TabSheet6, "SpeedButton16", QStringLiteral("打开文件 OPEN "),
                                   QStyle::SP_DialogOpenButton);
        SpeedButton17 = kit.button(TabSheet6, "SpeedButton17", QString(), QStyle::SP_BrowserReload);
        // A 64-pixel icon, on the only button with no caption.
        SpeedButton17->setIconSize(QSize(64, 64));
        SpeedButton19 = kit.button(TabSheet6, "SpeedButton19", QStringLiteral("开始 IAP"),
                                   QStyle::SP_MediaPlay);
        // Listed from Speed5 down to Speed0, so index i shows Speed(5 - i); index 2 is Speed3.
        ComboBoxSpeed = kit.combo(TabSheet6, "ComboBoxSpeed",
                                  {QStringLiteral("速度 Speed5"), QStringLiteral("速度 Speed4"),
                                   QStringLiteral("速度 Speed3"), QStringLiteral("速度 Speed2"),
                                   QStringLiteral("速度 Speed1"), QStringLiteral("速度 Speed0")});
        ProgressBarNetIAP = Named(new QProgressBar(TabSheet6), "ProgressBarNetIAP");
        ProgressBarNetIAP->setRange(0, 100);
        ProgressBarNetIAP->setValue(0);
        kit.Register(ProgressBarNetIAP);
        Memo1 = Named(new QPlainTextEdit(TabSheet6), "Memo1");
        Memo1->setPlainText(QStringLiteral(
            "请打开烧录文件 ->\n按中间大键等待复位灯具 ->\n按开始IAP按钮 ->\n下载速度可调  ->"));
        // Four matches the number of lines in the text above: three line breaks, four lines. A
        // change to those instructions needs the same change here.
        Memo1->setProperty("leadingLines", 4); // the instructions, before any file details
        kit.Register(Memo1);
        // Neither named nor registered, so PanelSave is not in Components(); only SpeedButtonSave
        // inside it is.
        PanelSave = new QFrame(TabSheet6);
        SpeedButtonSave =
            kit.button(PanelSave, "SpeedButtonSave", QString(), QStyle::SP_DialogSaveButton);
        (new QHBoxLayout(PanelSave))->addWidget(SpeedButtonSave);

        // Rows 0..3 of column 0, the one column that stretches, so the instructions take the
        // page's spare width.
        grid->addWidget(Memo1, 0, 0, 4, 1);
        grid->addWidget(SpeedButton16, 0, 1);
        grid->addWidget(PanelSave, 0, 2);
        grid->addWidget(SpeedButton17, 1, 1, 1, 2);
        grid->addWidget(SpeedButton19, 2, 1, 1, 2);
        grid->addWidget(ComboBoxSpeed, 3, 1, 1, 2);
        // The marker box spans the page, so its 25 characters show whole.
        grid->addWidget(Label27, 4, 0, 1, 3);
        grid->addWidget(EditIAP, 5, 0, 1, 3);
        grid->addWidget(ProgressBarNetIAP, 6, 0, 1, 3);
        grid->setColumnStretch(0, 1);
    }
}
