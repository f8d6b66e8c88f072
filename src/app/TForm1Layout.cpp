// The main window's controls: names, kinds, default texts, items, limits and visibility.

#include "app/TForm1.h"
#include "ui/ToggleCaption.h"
#include "ui/UpDown.h"
#include "artnet/UdpEndpoint.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

void TForm1::BuildLayout() {
    auto label = [this](QWidget* parent, const char* name, const QString& text) {
        auto* w = Named(new QLabel(text, parent), name);
        Register(w);
        return w;
    };
    auto button = [this](QWidget* parent, const char* name, const QString& text,
                         QStyle::StandardPixmap icon = QStyle::SP_ArrowRight) {
        auto* w = Named(new QPushButton(text, parent), name);
        w->setFlat(true);
        w->setIcon(style()->standardIcon(icon));
        w->setCursor(Qt::PointingHandCursor);
        Register(w);
        return w;
    };
    auto edit = [this](QWidget* parent, const char* name, const QString& text,
                       bool readOnly = false) {
        auto* w = Named(new QLineEdit(text, parent), name);
        w->setReadOnly(readOnly);
        Register(w);
        return w;
    };
    auto combo = [this](QWidget* parent, const char* name, const QStringList& items,
                        bool editable = false) {
        auto* w = Named(new QComboBox(parent), name);
        w->setEditable(editable);
        w->addItems(items);
        w->setCurrentIndex(-1);
        Register(w);
        return w;
    };
    auto updown = [this](QWidget* parent, const char* name, Qt::Orientation orientation,
                         int minimum, int maximum, int position) {
        auto* w = Named(new UpDown(orientation, parent), name);
        w->setRange(minimum, maximum);
        w->setPosition(position);
        Register(w);
        return w;
    };
    auto page = [this](const char* name, const QString& caption) {
        auto* w = Named(new QWidget(PageControl1), name);
        PageControl1->addTab(w, caption);
        Register(w);
        return w;
    };

    // Top of the window.
    Label1 = label(this, "Label1", QStringLiteral("连接IP:"));
    ComboBox_IP = combo(this, "ComboBox_IP", {});
    ComboBoxSend = combo(this, "ComboBoxSend", {});
    ComboBoxSend->setVisible(false);
    SpeedButton1 =
        button(this, "SpeedButton1", QStringLiteral("查找节点Node"), QStyle::SP_BrowserReload);
    SpeedButton2 = button(this, "SpeedButton2", QStringLiteral("发现设备Find"),
                          QStyle::SP_FileDialogContentsView);
    SpeedButton3 =
        button(this, "SpeedButton3", QStringLiteral("清除"), QStyle::SP_DialogResetButton);
    TreeView1 = Named(new QTreeWidget(this), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumWidth(120);
    Register(TreeView1);
    Message = Named(new QPlainTextEdit(this), "Message");
    Message->setReadOnly(true);
    Message->setPlainText(QStringLiteral("Message"));
    Message->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Register(Message);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->setDocumentMode(true);
    Register(PageControl1);
    GroupBox1 = Named(new QGroupBox(QStringLiteral("language"), this), "GroupBox1");
    Register(GroupBox1);
    Label_fernwave = label(GroupBox1, "Label_fernwave", QStringLiteral("中文/English"));
    Label_fernwave->setCursor(Qt::PointingHandCursor);
    (new QVBoxLayout(GroupBox1))->addWidget(Label_fernwave);
    Panel1 = Named(new QFrame(this), "Panel1");
    Register(Panel1);
    SpeedButton10 = button(Panel1, "SpeedButton10", QString(), QStyle::SP_TrashIcon);
    (new QHBoxLayout(Panel1))->addWidget(SpeedButton10);
    NMUDP1 = Named(new UdpEndpoint(this), "NMUDP1");
    Register(NMUDP1);

    // Page "Art-Net".
    TabSheet1 = page("TabSheet1", QStringLiteral("Art-Net"));
    {
        auto* grid = new QGridLayout(TabSheet1);
        Label2 = label(TabSheet1, "Label2", QStringLiteral("设备MAC:"));
        ComboBox_MAC = combo(TabSheet1, "ComboBox_MAC", {});
        Label3 = label(TabSheet1, "Label3", QStringLiteral("IP地址:"));
        Edit_IPAddr = edit(TabSheet1, "Edit_IPAddr", QStringLiteral("2.168.1.168"));
        Label4 = label(TabSheet1, "Label4", QStringLiteral("Mask掩码:"));
        Edit_Mask = edit(TabSheet1, "Edit_Mask", QStringLiteral("255.0.0.0"));
        Label11 = label(TabSheet1, "Label11", QStringLiteral("Gateway网关:"));
        Edit_gateway = edit(TabSheet1, "Edit_gateway", QStringLiteral("2.0.0.1"));
        Label12 = label(TabSheet1, "Label12", QStringLiteral("IP地址类型:"));
        ComboBox_dhcp =
            combo(TabSheet1, "ComboBox_dhcp",
                  {QStringLiteral("static ip address"), QStringLiteral("Dynamic DHCP address")});
        Label5 = label(TabSheet1, "Label5", QStringLiteral("Universe:"));
        QFont heading = Label5->font();
        heading.setPixelSize(24);
        Label5->setFont(heading);
        const std::array<const char*, 4> portNames = {"Label28", "Label29", "Label30", "Label31"};
        const std::array<const char*, 4> editNames = {"Edit_Universe1", "Edit_Universe2",
                                                      "Edit_Universe3", "Edit_Universe4"};
        const std::array<const char*, 4> spinNames = {"UpDownUniverse1", "UpDownUniverse2",
                                                      "UpDownUniverse3", "UpDownUniverse4"};
        std::array<QLabel*, 4> portLabels{};
        for (int p = 0; p < 4; ++p) {
            portLabels[p] = label(TabSheet1, portNames[p], QString(QChar('A' + p)));
            Edit_Universe[p] = edit(TabSheet1, editNames[p], QString::number(p));
            QFont small = Edit_Universe[p]->font();
            small.setPixelSize(16);
            Edit_Universe[p]->setFont(small);
            UpDownUniverse[p] = updown(TabSheet1, spinNames[p], Qt::Vertical, 0, 32767, 0);
        }
        Label28 = portLabels[0];
        Label29 = portLabels[1];
        Label30 = portLabels[2];
        Label31 = portLabels[3];
        SpeedButton4 = button(TabSheet1, "SpeedButton4", QStringLiteral("读"));
        SpeedButton25 = button(TabSheet1, "SpeedButton25", QStringLiteral("写"));
        SpeedButton6 = button(TabSheet1, "SpeedButton6", QStringLiteral("读IP信息"));
        SpeedButton7 = button(TabSheet1, "SpeedButton7", QStringLiteral("写IP信息"));
        SpeedButton7->setVisible(false);
        SpeedButton71 = button(TabSheet1, "SpeedButton71", QStringLiteral("Test Device IP"));
        ImageA = label(TabSheet1, "ImageA", QString());
        Bevel1 = Named(new QFrame(TabSheet1), "Bevel1");
        Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
        Register(Bevel1);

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
        grid->addWidget(ImageA, 0, 4, 9, 1, Qt::AlignTop | Qt::AlignRight);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(9, 1);
    }

    // Page "RDM".
    TabSheet2 = page("TabSheet2", QStringLiteral("RDM"));
    {
        auto* grid = new QGridLayout(TabSheet2);
        LabelUIDnum = label(TabSheet2, "LabelUIDnum", QStringLiteral("设备UID:"));
        ComboBox_UID = combo(TabSheet2, "ComboBox_UID", {});
        port = label(TabSheet2, "port", QStringLiteral("端口:"));
        ComboBox_Port = combo(
            TabSheet2, "ComboBox_Port",
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        Label7 = label(TabSheet2, "Label7", QStringLiteral("通道数DMX Footprint："));
        Edit_footprint = edit(TabSheet2, "Edit_footprint", QStringLiteral("0"), true);
        Label8 = label(TabSheet2, "Label8", QStringLiteral("通道模式Personality:"));
        ComboBox_personality = combo(TabSheet2, "ComboBox_personality", {});
        Label10 = label(TabSheet2, "Label10", QStringLiteral("地址码DMX Address："));
        Edit_address = edit(TabSheet2, "Edit_address", QStringLiteral("1"));
        UpDown3 = updown(TabSheet2, "UpDown3", Qt::Horizontal, 1, 512, 1);
        Label13 = label(TabSheet2, "Label13", QStringLiteral("设备名称Device Name："));
        Edit_DeviceName = edit(TabSheet2, "Edit_DeviceName", QStringLiteral("NOVAGATE"));
        Label14 = label(TabSheet2, "Label14", QStringLiteral("厂商Manufacturer："));
        Edit_Manu = edit(TabSheet2, "Edit_Manu", QStringLiteral("FERNWAVE"), true);
        Label15 = label(TabSheet2, "Label15", QStringLiteral("类别Category："));
        Edit_Category = edit(TabSheet2, "Edit_Category", QStringLiteral("/"), true);
        Label16 = label(TabSheet2, "Label16", QStringLiteral("型号Device MODEL："));
        Edit_Model = edit(TabSheet2, "Edit_Model", QStringLiteral("/"), true);
        SpeedButton8 = button(TabSheet2, "SpeedButton8", QStringLiteral("读Read"));
        SpeedButton9 = button(TabSheet2, "SpeedButton9", QStringLiteral("写Write"));
        BitBtn_Identify = button(TabSheet2, "BitBtn_Identify", QStringLiteral("识别Identify"),
                                 QStyle::SP_MessageBoxInformation);
        new ToggleCaption(BitBtn_Identify, QStringLiteral("识别Identify"),
                          QStringLiteral("取消识别"));
        ImageB = label(TabSheet2, "ImageB", QString());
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
        grid->addWidget(UpDown3, 7, 2, Qt::AlignLeft);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(SpeedButton8);
        buttons->addWidget(SpeedButton9);
        buttons->addWidget(BitBtn_Identify);
        buttons->addStretch();
        grid->addLayout(buttons, 8, 0, 1, 5);
        grid->addWidget(ImageB, 0, 5, 9, 1, Qt::AlignTop | Qt::AlignRight);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(9, 1);
    }

    // Page "DMX".
    TabSheet3 = page("TabSheet3", QStringLiteral("DMX"));
    {
        auto* grid = new QGridLayout(TabSheet3);
        auto* faders = new QGridLayout;
        for (int i = 0; i < 12; ++i) {
            const QByteArray n = QByteArray::number(i + 1);
            Label_D[i] = label(TabSheet3, QByteArray("Label_D" + n).constData(),
                               QStringLiteral("Label_D") + QString::number(i + 1));
            ScrollBar[i] = Named(new QScrollBar(Qt::Vertical, TabSheet3),
                                 QByteArray("ScrollBar" + n).constData());
            ScrollBar[i]->setRange(0, 255);
            ScrollBar[i]->setMinimumHeight(140);
            Register(ScrollBar[i]);
            Label_C[i] = label(TabSheet3, QByteArray("Label_C" + n).constData(),
                               QStringLiteral("Label_C") + QString::number(i + 1));
            // Level and channel numbers have at most three digits.
            Label_D[i]->setFixedWidth(48);
            Label_C[i]->setFixedWidth(48);
            Label_D[i]->setAlignment(Qt::AlignCenter);
            Label_C[i]->setAlignment(Qt::AlignCenter);
            faders->addWidget(Label_D[i], 0, i, Qt::AlignHCenter);
            faders->addWidget(ScrollBar[i], 1, i, Qt::AlignHCenter);
            faders->addWidget(Label_C[i], 2, i, Qt::AlignHCenter);
        }
        ScrollBarDMX = Named(new QScrollBar(Qt::Horizontal, TabSheet3), "ScrollBarDMX");
        ScrollBarDMX->setRange(0, 500);
        Register(ScrollBarDMX);
        faders->addWidget(ScrollBarDMX, 3, 0, 1, 12);
        Label6 = label(TabSheet3, "Label6", QStringLiteral("Universe:"));
        QFont own = Label6->font();
        own.setPixelSize(19);
        Label6->setFont(own);
        Edit_dmxuni = edit(TabSheet3, "Edit_dmxuni", QStringLiteral("0"));
        UpDowndmxuni = updown(TabSheet3, "UpDowndmxuni", Qt::Horizontal, 0, 32767, 0);
        SpeedButton11 = button(TabSheet3, "SpeedButton11", QStringLiteral("清除"),
                               QStyle::SP_DialogResetButton);
        ListView1 = Named(new QTreeWidget(TabSheet3), "ListView1");
        ListView1->setRootIsDecorated(false);
        Register(ListView1);
        SpeedButton_Add = button(TabSheet3, "SpeedButton_Add", QStringLiteral("添加"));
        SpeedButton_Delete = button(TabSheet3, "SpeedButton_Delete", QStringLiteral("删除"));
        SpeedButton18 =
            button(TabSheet3, "SpeedButton18", QStringLiteral("Run"), QStyle::SP_MediaPlay);
        new ToggleCaption(SpeedButton18, QStringLiteral("Run"), QStringLiteral("Stop"));
        SpeedButton22 = button(TabSheet3, "SpeedButton22", QString(), QStyle::SP_DialogSaveButton);
        Label25 = label(TabSheet3, "Label25", QStringLiteral("渐变ms:"));
        Label26 = label(TabSheet3, "Label26", QStringLiteral("保持ms:"));
        const QStringList times = {"100", "500", "1000", "2000", "3000", "4000", "5000", "10000"};
        ComboBox_Fade = combo(TabSheet3, "ComboBox_Fade", times, true);
        ComboBox_Hold = combo(TabSheet3, "ComboBox_Hold", times, true);

        auto* universe = new QHBoxLayout;
        universe->addWidget(Label6);
        universe->addWidget(Edit_dmxuni);
        universe->addWidget(UpDowndmxuni);
        universe->addWidget(SpeedButton11);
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
        grid->addLayout(faders, 0, 0);
        grid->addLayout(universe, 1, 0);
        grid->addLayout(scenes, 0, 1, 2, 1);
        grid->setColumnStretch(1, 1);
    }

    // Page "VIEW".
    TabSheet4 = page("TabSheet4", QStringLiteral("VIEW"));
    {
        auto* grid = new QGridLayout(TabSheet4);
        Label21 = label(TabSheet4, "Label21", QStringLiteral("Universe:"));
        Edit_viewuni = edit(TabSheet4, "Edit_viewuni", QStringLiteral("0"));
        UpDownviewuni = updown(TabSheet4, "UpDownviewuni", Qt::Horizontal, 0, 32767, 0);
        StringGrid = Named(new QTableWidget(33, 17, TabSheet4), "StringGrid");
        StringGrid->horizontalHeader()->setVisible(false);
        StringGrid->verticalHeader()->setVisible(false);
        StringGrid->horizontalHeader()->setDefaultSectionSize(35);
        StringGrid->horizontalHeader()->setMinimumSectionSize(8);
        StringGrid->verticalHeader()->setDefaultSectionSize(18);
        StringGrid->verticalHeader()->setMinimumSectionSize(8);
        StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Register(StringGrid);
        SpeedButton23 =
            button(TabSheet4, "SpeedButton23", QStringLiteral("录制"), QStyle::SP_DialogYesButton);
        new ToggleCaption(SpeedButton23, QStringLiteral("录制"), QStringLiteral("停止"));
        SpeedButton23->setVisible(false);
        SpeedButton24 =
            button(TabSheet4, "SpeedButton24", QStringLiteral("播放"), QStyle::SP_MediaPlay);
        SpeedButton24->setVisible(false);
        ImageC = label(TabSheet4, "ImageC", QString());
        auto* top = new QHBoxLayout;
        top->addWidget(Label21);
        top->addWidget(Edit_viewuni);
        top->addWidget(UpDownviewuni);
        top->addWidget(SpeedButton23);
        top->addWidget(SpeedButton24);
        top->addStretch();
        top->addWidget(ImageC);
        grid->addLayout(top, 0, 0);
        grid->addWidget(StringGrid, 1, 0);
        LabelSources = label(TabSheet4, "LabelSources", QStringLiteral("Sources:"));
        LabelSourceWarning = label(TabSheet4, "LabelSourceWarning", QString());
        LabelSourceWarning->setWordWrap(true);
        LabelSourceWarning->setStyleSheet(QStringLiteral("color: #ff6060; font-weight: bold"));
        ListViewSources = Named(new QTreeWidget(TabSheet4), "ListViewSources");
        ListViewSources->setColumnCount(6);
        ListViewSources->setHeaderLabels({QStringLiteral("IP"), QStringLiteral("Node"),
                                          QStringLiteral("Packets/s"), QStringLiteral("Last seen"),
                                          QStringLiteral("Seq. errors"),
                                          QStringLiteral("Changed/s")});
        ListViewSources->setRootIsDecorated(false);
        ListViewSources->setSelectionMode(QAbstractItemView::NoSelection);
        Register(ListViewSources);
        LabelSources->setBuddy(ListViewSources);
        LabelSourceWarning->setBuddy(ListViewSources);
        ListViewUniverses = Named(new QTreeWidget(TabSheet4), "ListViewUniverses");
        ListViewUniverses->setColumnCount(3);
        ListViewUniverses->setHeaderLabels(
            {QStringLiteral("Universe"), QStringLiteral("Packets/s"), QStringLiteral("Sources")});
        (new QTreeWidgetItem(ListViewUniverses, {QStringLiteral("Every universe seen")}))
            ->setFirstColumnSpanned(true);
        Register(ListViewUniverses);
        // Under the grid, so the grid keeps the page's whole width and three-digit levels
        // stay readable in all 16 columns.
        auto* watched = new QVBoxLayout;
        watched->addWidget(LabelSources);
        watched->addWidget(ListViewSources, 1);
        watched->addWidget(LabelSourceWarning);
        auto* sources = new QHBoxLayout;
        sources->addLayout(watched, 3);
        sources->addWidget(ListViewUniverses, 2);
        grid->addLayout(sources, 2, 0);
        grid->setRowStretch(1, 3);
        grid->setRowStretch(2, 1);
        // The heading and three to eight sources: the grid keeps most of the height.
        for (QTreeWidget* list : {ListViewSources, ListViewUniverses}) {
            list->setMinimumHeight(72);
            list->setMaximumHeight(168);
        }
    }

    // Page "USART".
    TabSheet5 = page("TabSheet5", QStringLiteral("USART"));
    {
        auto* grid = new QGridLayout(TabSheet5);
        Label17 = label(TabSheet5, "Label17", QStringLiteral("串口Port:"));
        ComboBoxPort = combo(TabSheet5, "ComboBoxPort", {});
        Label19 = label(TabSheet5, "Label19", QStringLiteral("IP地址类型:"));
        ComboBoxIP = combo(TabSheet5, "ComboBoxIP",
                           {QStringLiteral("静态IP地址"), QStringLiteral("动态DHCP地址")});
        Label20 = label(TabSheet5, "Label20", QStringLiteral("IP地址:"));
        Edit_MYIP = edit(TabSheet5, "Edit_MYIP", QStringLiteral("2.168.1.168"));
        Label22 = label(TabSheet5, "Label22", QStringLiteral("Mask掩码:"));
        Edit_MYMASK = edit(TabSheet5, "Edit_MYMASK", QStringLiteral("255.0.0.0"));
        Label23 = label(TabSheet5, "Label23", QStringLiteral("Gateway网关:"));
        Edit_MYGW = edit(TabSheet5, "Edit_MYGW", QStringLiteral("2.0.0.1"));
        Label24 = label(TabSheet5, "Label24", QStringLiteral("Universe:"));
        Edit_Myuniverse = edit(TabSheet5, "Edit_Myuniverse", QStringLiteral("0"));
        UpDownMyuniverse = updown(TabSheet5, "UpDownMyuniverse", Qt::Horizontal, 0, 32767, 0);
        SpeedButtonReadIP = button(TabSheet5, "SpeedButtonReadIP", QStringLiteral("读IP信息"));
        SpeedButtonWriteIP = button(TabSheet5, "SpeedButtonWriteIP", QStringLiteral("写IP信息"));
        SpeedButton14 = button(TabSheet5, "SpeedButton14", QStringLiteral("恢复出厂IP"));
        GroupBox2 =
            Named(new QGroupBox(QStringLiteral("NOVAGATE程序升级"), TabSheet5), "GroupBox2");
        Register(GroupBox2);
        SpeedButton15 = button(GroupBox2, "SpeedButton15", QStringLiteral("第一：打开文件File"),
                               QStyle::SP_DialogOpenButton);
        SpeedButton12 =
            button(GroupBox2, "SpeedButton12", QStringLiteral("第二：发送程序更新命令"));
        Label18 = label(GroupBox2, "Label18", QStringLiteral("第三： 所有设备重新上电连接"));
        SpeedButton13 = button(GroupBox2, "SpeedButton13", QStringLiteral("第四：开始IAP更新程序"));
        SavePatch = button(GroupBox2, "SavePatch", QString(), QStyle::SP_DialogSaveButton);
        ProgressBarIAP = Named(new QProgressBar(GroupBox2), "ProgressBarIAP");
        ProgressBarIAP->setRange(0, 100);
        ProgressBarIAP->setValue(0);
        Register(ProgressBarIAP);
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
        grid->addWidget(GroupBox2, 0, 3, 8, 1);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(7, 1);
    }

    // Page "IAP".
    TabSheet6 = page("TabSheet6", QStringLiteral("IAP"));
    {
        auto* grid = new QGridLayout(TabSheet6);
        Label27 = label(TabSheet6, "Label27", QStringLiteral("IAP起始标记25位"));
        EditIAP = edit(TabSheet6, "EditIAP", QStringLiteral("TALVEN-MARK7 LOADER-ON Q3"));
        SpeedButton16 = button(TabSheet6, "SpeedButton16", QStringLiteral("打开文件 OPEN "),
                               QStyle::SP_DialogOpenButton);
        SpeedButton17 = button(TabSheet6, "SpeedButton17", QString(), QStyle::SP_BrowserReload);
        SpeedButton17->setIconSize(QSize(64, 64));
        SpeedButton19 =
            button(TabSheet6, "SpeedButton19", QStringLiteral("开始 IAP"), QStyle::SP_MediaPlay);
        ComboBoxSpeed = combo(TabSheet6, "ComboBoxSpeed",
                              {QStringLiteral("速度 Speed5"), QStringLiteral("速度 Speed4"),
                               QStringLiteral("速度 Speed3"), QStringLiteral("速度 Speed2"),
                               QStringLiteral("速度 Speed1"), QStringLiteral("速度 Speed0")});
        ProgressBarNetIAP = Named(new QProgressBar(TabSheet6), "ProgressBarNetIAP");
        ProgressBarNetIAP->setRange(0, 100);
        ProgressBarNetIAP->setValue(0);
        Register(ProgressBarNetIAP);
        Memo1 = Named(new QPlainTextEdit(TabSheet6), "Memo1");
        Memo1->setPlainText(QStringLiteral(
            "请打开烧录文件 ->\n按中间大键等待复位灯具 ->\n按开始IAP按钮 ->\n下载速度可调  ->"));
        Memo1->setProperty("leadingLines", 4); // the instructions, before any file details
        Register(Memo1);
        PanelSave = new QFrame(TabSheet6);
        SpeedButtonSave =
            button(PanelSave, "SpeedButtonSave", QString(), QStyle::SP_DialogSaveButton);
        (new QHBoxLayout(PanelSave))->addWidget(SpeedButtonSave);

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
    right->addWidget(PageControl1, 3);
    right->addWidget(Message, 2);
    auto* bottomRight = new QHBoxLayout;
    bottomRight->addStretch();
    bottomRight->addWidget(Panel1);
    right->addLayout(bottomRight);
    // The technician widens the tree to read long node names; the width is kept.
    Splitter1 = Named(new QSplitter(Qt::Horizontal, this), "Splitter1");
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(TreeView1);
    auto* pages = new QWidget(Splitter1);
    right->setContentsMargins(0, 0, 0, 0);
    pages->setLayout(right);
    Splitter1->addWidget(pages);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kDefaultTreeWidth, 1000});
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(Splitter1, 1);

    PageControl1->setCurrentWidget(TabSheet2);
}

void TForm1::ApplyDesignAppearance() {
    setWindowTitle(
        QStringLiteral("NOVAGATE V1.0.35 灯光WIFI ArtNet sACN RDM DMX512 无线DMX 转码器"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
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
            continue;
        }
        widget->setPalette(own);
    }
}
