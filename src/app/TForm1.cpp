#include "app/TForm1.h"

#include "app/AccessibleNames.h"
#include "app/InstallLayout.h"
#include "app/Language.h"
#include "app/MessageLog.h"
#include "artnet/NodePage.h"
#include "artnet/UdpEndpoint.h"
#include "dmx/DmxPage.h"
#include "files/SafeSave.h"
#include "firmware/IapPage.h"
#include "net/NetTools.h"
#include "net/UdpPortUsers.h"
#include "rdm/RdmPage.h"
#include "rdm/TForm2.h"
#include "serial/UsartPage.h"
#include "ui/GuardedSlot.h"
#include "ui/LevelGrid.h"
#include "ui/LogView.h"
#include "ui/UpDown.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMap>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {
// Design sizes the width ratios are taken from before the window is first laid out.
constexpr int kGridDesignColumn = 35;
constexpr int kGridDesignWidth = 17 * kGridDesignColumn;
constexpr int kSceneListDesignWidth = 3 * 80;
// config.cfg's words for the VIEW grid's level formats, in the order of the box's items.
const QStringList kLevelFormatWords = {QStringLiteral("decimal"), QStringLiteral("percent"),
                                       QStringLiteral("hex")};
} // namespace

TForm1::TForm1(const Options& options) : options_(options) {
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildLayout();
    ApplyDesignAppearance();
    ApplyAccessibleNames(*this, QStringLiteral("CHS"));
    auto logFile = std::make_unique<LogFile>(options_.logDir.isEmpty() ? LogFile::DefaultFolder()
                                                                       : options_.logDir);
    QString logFileError;
    const bool logFileOpen = logFile->Open(&logFileError);
    const QString logFilePath = logFile->Path();
    log_ = std::make_unique<MessageLog>(Message, std::move(logFile), nullptr);
    resize(kDefaultSize);

    errorDisplay = [this](const QString& message) {
        QMessageBox::critical(this, windowTitle(), message);
    };
    confirmDisplay = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };

    // Building the components binds the endpoint; a failure leaves the tool running.
    NMUDP1->SetRemotePort(options_.remotePort);
    QString bindError;
    const bool bound = NMUDP1->Bind(options_.localPort, &bindError);
    if (options_.remotePort == 0) // tests: talk to this window's own port
        NMUDP1->SetRemotePort(NMUDP1->LocalPort());
    NMUDP1->SetReceiver([this](std::span<const std::uint8_t> datagram, const QString& fromIp) {
        NMUDP1DataReceived(datagram, fromIp);
    });
    NMUDP1->SetOverflowReporter([this](std::uint64_t dropped) {
        Log(QStringLiteral("%1 datagrams dropped: the receive queue of %2 was full")
                .arg(dropped)
                .arg(NMUDP1->RingDepth()));
    });

    language_ = std::make_unique<Language>(*this);
    net_ = std::make_unique<NetTools>(
        *this, NetToolsControls{ComboBox_IP, ComboBoxSend, SpeedButton71, Edit_IPAddr},
        AdapterSettings{[this] { return language_->SavedAdapter; },
                        [this](std::int32_t index) { language_->AdapterIndex = index; },
                        [this](std::int32_t index, const std::string& address) {
                            language_->AdapterIndex = index;
                            language_->SavedAdapter = {address, index};
                            language_->WriteAdapterIndex();
                        }},
        options_.adapters);
    nodes_ = std::make_unique<NodePage>(
        *this, static_cast<const NodePageControls&>(*this),
        NodeSearchControls{TreeView1, SpeedButton1, SpeedButton3, ComboBoxSend}, *NMUDP1,
        options_.localPort);
    rdm_ = std::make_unique<RdmPage>(*this, static_cast<const RdmPageControls&>(*this),
                                     Edit_Universe, SpeedButton2, ComboBoxSend,
                                     nodes_->NodeTable());
    rdm_->patchWindow = [this] { return form2_; };
    nodes_->forgetResponders = [this] { rdm_->ClearUidList(); };
    const auto showOnPatchWindow = [this] { // its faders follow the DMX page's frame
        if (form2_ && form2_->isVisible())
            form2_->ShowFrame();
    };
    dmx_ = std::make_unique<DmxPage>(*this, static_cast<const DmxPageControls&>(*this),
                                     static_cast<const ViewPageControls&>(*this), *shownPage_,
                                     ComboBoxSend, nodes_->NodeTable(), showOnPatchWindow);
    dmx_->viewTools.chooseExportFile = [this](const QString& name) {
        return QFileDialog::getSaveFileName(this, QString(), DataFile(name),
                                            QStringLiteral("CSV (*.csv)"));
    };
    dmx_->pollNodes = [this] { nodes_->SendArtPoll(); };
    iap_ = std::make_unique<IapPage>(*this, static_cast<const IapPageControls&>(*this),
                                     nodes_->NodeTable(), *net_, Edit_dmxuni, ComboBoxSend);
    usart_ =
        std::make_unique<UsartPage>(*this, static_cast<const UsartPageControls&>(*this), *iap_);
    connect(SpeedButton10, &QPushButton::clicked, this, &TForm1::ClearLog);

    GroupBox1->installEventFilter(this);
    Label_fernwave->installEventFilter(this);
    StringGrid->installEventFilter(this);
    ListView1->installEventFilter(this);
    TreeView1->viewport()->installEventFilter(this);

    // The tree's width goes into config.cfg once the technician lets go of the splitter.
    treeWidthSave_ = new QTimer(this);
    treeWidthSave_->setSingleShot(true);
    treeWidthSave_->setInterval(400);
    connect(Splitter1, &QSplitter::splitterMoved, treeWidthSave_, qOverload<>(&QTimer::start));
    connect(treeWidthSave_, &QTimer::timeout, this, [this] {
        language_->settings().WriteConfig("Form1", "TreeWidth",
                                          QString::number(Splitter1->sizes().value(0)));
    });

    tickTimer_ = new QTimer(this);
    tickTimer_->setTimerType(Qt::PreciseTimer);
    tickTimer_->setSingleShot(true);
    connect(tickTimer_, &QTimer::timeout, this, Guarded(*this, [this] { TickTimerFired(); }));

    FormCreate();

    if (!logFileOpen)
        Log(QStringLiteral("Log file %1 could not be opened (%2): the log is kept on screen only")
                .arg(logFilePath, logFileError));
    ReportPortUse(bound, bindError);
    if (bound && NMUDP1->ReceiveBufferGranted() < UdpEndpoint::kWantedReceiveBuffer)
        Log(QStringLiteral("UDP receive buffer: %1 bytes granted of %2 asked; net.core.rmem_max "
                           "limits it, so heavy traffic may be dropped by the system during "
                           "short stalls")
                .arg(NMUDP1->ReceiveBufferGranted())
                .arg(UdpEndpoint::kWantedReceiveBuffer));
}

void TForm1::ReportPortUse(bool bound, const QString& bindError) {
    if (!bound) {
        Log(QStringLiteral("Port Error !!!"));
        Log(language_
                ->Text(QStringLiteral("PortHeld"),
                       QStringLiteral("UDP port %1 is held by another program that does not "
                                      "share it (%2): close that program (another Art-Net "
                                      "tool or a node simulator), then start this tool again"))
                .arg(options_.localPort)
                .arg(bindError));
        return;
    }
    // Replies to this PC go to one of the sockets on the port, not always to ours. A port the
    // system picked (tests) is ours alone by construction; sockets other programs bound to one
    // address with sharing may still show the same number, which says nothing.
    if (options_.localPort == 0)
        return;
    const int others = net::UdpSocketsOnPort(NMUDP1->LocalPort()) - 1;
    if (others > 0)
        Log(language_
                ->Text(QStringLiteral("PortShared"),
                       QStringLiteral("Another program also receives on UDP port %1: replies "
                                      "from the nodes may go to it instead of this tool; "
                                      "close it while you work with the nodes"))
                .arg(NMUDP1->LocalPort()));
}

TForm1::~TForm1() {
    FormDestroy();
}

QString TForm1::ProgramFile(const QString& name) const {
    const QString dir = options_.programDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                      : options_.programDir;
    return QDir(dir).filePath(name);
}

QString TForm1::DataFile(const QString& name) const {
    return options_.dataDir.isEmpty() ? name : QDir(options_.dataDir).filePath(name);
}

QString TForm1::Text(const QString& key, const QString& fallback) const {
    return language_->Text(key, fallback);
}

// Off by default; QT_LOGGING_RULES="novagate.log.info=true" copies every log line to standard
// error, so a run without a screen (a check of an installation) can be read from outside.
Q_LOGGING_CATEGORY(lcMessageLog, "novagate.log", QtWarningMsg)

void TForm1::Log(const QString& line) {
    log_->Append(line);
    qCInfo(lcMessageLog, "%s", qUtf8Printable(line));
}

void TForm1::LogBatched(const QString& line) {
    log_->AppendBatched(line);
    qCInfo(lcMessageLog, "%s", qUtf8Printable(line));
}

void TForm1::ClearLog() {
    Message->clear();
}

void TForm1::FlushScreen() {
    log_->Flush();
    dmx_->monitor.FlushScreen();
}

void TForm1::ShowError(const QString& message) {
    if (errorDisplay)
        errorDisplay(message);
}

bool TForm1::SendArtNetPacket(const QString& host, std::size_t length) {
    const std::size_t n = std::min(length, link_.ArtNetTxBuffer.size());
    const QString error = NMUDP1->Send(host, {link_.ArtNetTxBuffer.data(), n});
    if (error.isEmpty()) {
        tickSendFailed_ = false;
        return true;
    }
    if (!inTick_)
        throw std::runtime_error(error.toStdString());
    if (!tickSendFailed_)
        Log(QStringLiteral("Send To IP:") + host + QStringLiteral(" failed: ") + error);
    tickSendFailed_ = true;
    return false;
}

bool TForm1::Confirm(const QString& question) {
    return confirmDisplay && confirmDisplay(question);
}

// --- start-up -------------------------------------------------------------------------------

void TForm1::FormCreate() {
    language_->ReadAdapterIndex();  // 1
    language_->ApplyMainLanguage(); // 2
    LoadPictures();                 // 3
    RestoreTreeWidth();
    RestoreLevelFormat();
    // 4: the 1 ms resolution comes with the precise timer.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) // 5
        FitToScreen(screen->availableGeometry());
    CenterOnScreen(this);
    TreeView1->clear();                 // 6
    net_->ListLocalAdapters();          // 7
    dmx_->faders.ScrollBarDMXChange();  // 8
    for (QScrollBar* fader : ScrollBar) // 9
        fader->setValue(255);
    FillStringGrid();       // 10
    if (options_.startTick) // 11
        CreateTimer();
    ComboBox_dhcp->setCurrentIndex(0); // 12
    ComboBoxIP->setCurrentIndex(0);
    ComboBox_Port->setCurrentIndex(0);
    usart_->EnumerateSerialPorts();   // 13
    ProgressBarIAP->setRange(0, 100); // 14
    ProgressBarNetIAP->setRange(0, 100);
    // 15: the ratio of the grid's inner width (without frame and scroll bar) to a column, so
    // the 17 columns fill the grid exactly at any width.
    GridWidthRatio = static_cast<float>(kGridDesignWidth) / static_cast<float>(kGridDesignColumn);
    FormResize();                      // the columns follow the ratio from here on
    PrepareSceneList();                // 16
    ComboBox_Fade->setCurrentIndex(2); // 17
    ComboBox_Hold->setCurrentIndex(2);
    ComboBoxSpeed->setCurrentIndex(2);
    LoadShowFile(); // 18
}

void TForm1::CenterOnScreen(QWidget* window) {
    if (const QScreen* screen =
            window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // The title bar and borders count too, so the whole window lands inside the area.
        const QSize frame = FrameAllowance(*window);
        window->move(available.x() +
                         std::max(0, (available.width() - window->width() - frame.width()) / 2),
                     available.y() +
                         std::max(0, (available.height() - window->height() - frame.height()) / 2));
        window->show();
    }
}

QSize TForm1::FrameAllowance(const QWidget& window) {
    // Known once a window manager has framed the window; until then a usual title bar.
    const QSize framed = window.frameGeometry().size() - window.size();
    return framed.expandedTo(QSize(kFrameAllowance.width(), kFrameAllowance.height()));
}

void TForm1::FitToScreen(const QRect& available) {
    const QSize frame = FrameAllowance(*this);
    const QSize room(available.width() - frame.width(), available.height() - frame.height());
    // Every control stays reachable: the log and the grid give way first, the layout's
    // minimum is the floor.
    resize(kDefaultSize.boundedTo(room).expandedTo(minimumSizeHint()));
}

void TForm1::RestoreTreeWidth() {
    if (!language_->settings().ConfigExists())
        return;
    const int width =
        language_->settings().ReadConfig().Int("Form1", "TreeWidth", kDefaultTreeWidth);
    // The pages take whatever the window gains or loses from here on.
    Splitter1->setSizes({std::clamp(width, TreeView1->minimumWidth(), 4000), 1000});
}

void TForm1::LoadPictures() {
    // Decoration only: a missing picture leaves its place empty. The pictures shipped with the
    // program come first (beside it, or in the shared folder when installed), then the working
    // folder. The log names the folder each came from, so an installation can be checked.
    const QString shipped = language_->settings().layout().shippedDir;
    const QString working = options_.dataDir.isEmpty() ? QDir::currentPath() : options_.dataDir;
    QStringList folders = {shipped};
    if (QFileInfo(working).absoluteFilePath() != QFileInfo(shipped).absoluteFilePath())
        folders << working;
    const std::pair<QLabel*, const char*> pictures[] = {
        {ImageA, "A.bmp"}, {ImageB, "B.bmp"}, {ImageC, "C.bmp"}};
    QMap<QString, QStringList> loadedFrom;
    QStringList missing;
    for (const auto& [image, file] : pictures) {
        const QString name = QLatin1String(file);
        const QString folder = FirstFolderHolding(folders, name);
        QPixmap pixmap;
        // FirstFolderHolding takes regular files only: a named pipe would hold the start-up.
        if (!folder.isEmpty() && pixmap.load(QDir(folder).filePath(name))) {
            image->setPixmap(pixmap);
            loadedFrom[folder] << name;
        } else {
            missing << name;
        }
    }
    for (auto it = loadedFrom.cbegin(); it != loadedFrom.cend(); ++it)
        Log(QStringLiteral("Pictures: ") + it.value().join(QLatin1Char(' ')) +
            QStringLiteral(" from ") + it.key());
    if (!missing.isEmpty())
        Log(QStringLiteral("Pictures not found in ") + folders.join(QStringLiteral(", ")) +
            QStringLiteral(": ") + missing.join(QLatin1Char(' ')));
}

void TForm1::FillStringGrid() {
    // The headings are the grid's own; every level reads 0.
    StringGrid->SetLevels({});
}

void TForm1::RestoreLevelFormat() {
    if (language_->settings().ConfigExists()) {
        const QString word = language_->settings()
                                 .ReadConfig()
                                 .Text("VIEW", QStringLiteral("Levels"), QString())
                                 .trimmed()
                                 .toLower();
        const int index = kLevelFormatWords.indexOf(word);
        ComboBoxLevelFormat->setCurrentIndex(std::max(0, index));
    }
    // Kept once the technician chooses; reading it back above writes nothing.
    connect(ComboBoxLevelFormat, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < kLevelFormatWords.size())
            language_->settings().WriteConfig("VIEW", "Levels", kLevelFormatWords[index]);
    });
}

void TForm1::PrepareSceneList() {
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->clear();
    ListView1->setColumnCount(3);
    // The columns in the window's language; "Scene", "Fade", "Hold" without a language file.
    const QStringList headings =
        language_->Text(QStringLiteral("ListView1"), QStringLiteral("Scene|Fade|Hold"))
            .split(QLatin1Char('|'));
    ListView1->setHeaderLabels({headings.value(0, QStringLiteral("Scene")),
                                headings.value(1, QStringLiteral("Fade")),
                                headings.value(2, QStringLiteral("Hold"))});
    ListView1->resize(kSceneListDesignWidth, ListView1->height());
    for (int c = 0; c < 3; ++c)
        ListView1->setColumnWidth(c, kSceneListDesignWidth / 3);
    SceneListWidthRatio =
        static_cast<float>(ListView1->width()) / static_cast<float>(ListView1->columnWidth(1));
}

void TForm1::LoadShowFile() {
    const QString name = DataFile(QStringLiteral("fernwave.show"));
    files::ReadResult read = files::ReadRegularFile(
        std::filesystem::path(QFile::encodeName(name).toStdString()), kShowFileBufferSize);
    if (read.status == files::ReadResult::Status::Missing)
        return;
    if (read.status == files::ReadResult::Status::Refused) {
        Log(QStringLiteral("Fail to Open File!!!"));
        Log(name + QStringLiteral(" is not read: ") + QString::fromLocal8Bit(read.error.c_str()));
        return;
    }
    showFileBuffer.assign(kShowFileBufferSize, 0);
    std::copy(read.bytes.begin(), read.bytes.end(), showFileBuffer.begin());
    const auto fileSize = static_cast<qint64>(read.size);
    if (fileSize > static_cast<qint64>(kShowFileBufferSize))
        Log(QStringLiteral("fernwave.show is %1 bytes; only the first %2 bytes were read")
                .arg(fileSize)
                .arg(kShowFileBufferSize));
    dmx_->scenes.LoadShowRecords({showFileBuffer.data(), read.bytes.size()});
    Log(QStringLiteral("Configuration Rows:") + QString::number(fileSize));
}

void TForm1::FormResize() {
    if (GridWidthRatio > 0.0f) {
        const int column = static_cast<int>(
            static_cast<float>(StringGrid->maximumViewportSize().width() - GridScrollBarWidth()) /
            GridWidthRatio);
        if (column > 0)
            StringGrid->SetColumnWidth(column);
    }
    if (ListView1->columnCount() < 2 || SceneListWidthRatio <= 0.0f)
        return;
    const int column =
        static_cast<int>(static_cast<float>(ListView1->width()) / SceneListWidthRatio);
    for (int c = 0; c < ListView1->columnCount(); ++c)
        ListView1->setColumnWidth(c, column);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label_fernwave) {
            language_->Label_fernwaveClick();
            return true;
        }
        if (watched == GroupBox1) {
            language_->GroupBox1Click();
            return true;
        }
    }
    // The grid and the scene list follow the window only once their page is laid out.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        (watched == StringGrid || watched == ListView1))
        FormResize();
    if (event->type() == QEvent::ToolTip && watched == TreeView1->viewport())
        return ShowTreeToolTip(static_cast<QHelpEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

int TForm1::GridScrollBarWidth() const {
    // The vertical bar shows whenever the 33 rows are taller than the grid.
    const int rows = StringGrid->rowCount() * StringGrid->RowHeight();
    if (StringGrid->maximumViewportSize().height() >= rows)
        return 0;
    return StringGrid->verticalScrollBar()->sizeHint().width();
}

bool TForm1::ShowTreeToolTip(QHelpEvent* event) {
    // Node names are longer than the tree is wide: the whole text, and the item's own note.
    const QTreeWidgetItem* item = TreeView1->itemAt(event->pos());
    if (!item) {
        QToolTip::hideText();
        return true;
    }
    QString text = item->text(0);
    const QString own = item->toolTip(0);
    if (!own.isEmpty() && own != text)
        text += QLatin1Char('\n') + own;
    QToolTip::showText(event->globalPos(), text, TreeView1->viewport(),
                       TreeView1->visualItemRect(item));
    return true;
}

void TForm1::FormDestroy() {
    DestroyTimer();
}
