#pragma once
// The main window. It owns the layout's controls (public, named as the layout names them),
// the Art-Net endpoint and buffers, the tick and the page controllers that hold each
// subsystem's tables and handlers.

#include "app/IgnoredDatagramLog.h"
#include "app/TickSchedule.h"
#include "artnet/ArtNetLink.h"
#include "artnet/NodePageControls.h"
#include "dmx/DmxPageControls.h"
#include "dmx/ViewPageControls.h"
#include "firmware/IapPageControls.h"
#include "net/Ipv4.h"
#include "rdm/RdmPageControls.h"
#include "serial/UsartPageControls.h"
#include "ui/PageHost.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QHelpEvent;
class QLabel;
class QLineEdit;
class LogView;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeWidget;
class ShownPage;
class UdpEndpoint;
class UpDown;

class Language;
class LayoutKit;
class MessageLog;
class NetTools;
class NodePage;
class RdmPage;
class DmxPage;
class UsartPage;
class IapPage;
class TForm2;

class TForm1 : public QWidget,
               public PageHost,
               public NodePageControls,
               public RdmPageControls,
               public DmxPageControls,
               public ViewPageControls,
               public UsartPageControls,
               public IapPageControls {
    Q_OBJECT
public:
    struct Options {
        std::uint16_t localPort = artnet::kPort;  // 0: any free port (tests)
        std::uint16_t remotePort = artnet::kPort; // 0: the bound local port (tests)
        QString programDir;    // settings and language files; empty: the program's folder
        QString dataDir;       // show, recording and picture files; empty: the working folder
        QString userConfigDir; // config.cfg when programDir is read-only; empty: the user's
                               // configuration folder (~/.config/novagate)
        QString logDir;        // the log file's folder; empty: the user's state folder
                               // ($XDG_STATE_HOME/novagate or ~/.local/state/novagate)
        bool startTick = true;
        // The adapters to list instead of the system's (tests list loopback only).
        std::optional<std::vector<net::AdapterAddress>> adapters;
        // The tick's clock; empty: the steady clock (tests step their own).
        std::function<TickSchedule::Clock::time_point()> tickClock;
        // Who sends what, counted for every ArtDmx; off only in the flood benchmark, which
        // measures the receive path with and without it.
        bool countSources = true;
    };

    explicit TForm1(const Options& options);
    TForm1() : TForm1(Options{}) {}
    ~TForm1() override;

    // --- services for the pages -------------------------------------------------------
    void Log(const QString& line) override; // appends one line to MessageLog
    // A line logged at packet rate: shown with the others of its tick in one batch.
    void LogBatched(const QString& line) override;
    // Collected log lines and the VIEW grid onto the screen now (else at the next refresh).
    void FlushScreen();
    const MessageLog& messageLog() const { return *log_; }
    void ShowError(const QString& message) override; // the standard error display
    void ClearLog() override;                        // SpeedButton10
    // A received datagram that failed a check and changed nothing: says why, rate-limited.
    void LogIgnored(const QString& fromIp, const QString& cause) override {
        ignored_.Ignore(fromIp, cause);
    }
    std::function<void(const QString&)> errorDisplay; // replaced by tests
    // Asks before an action that reaches beyond what the technician pointed at; true to go on.
    bool Confirm(const QString& question) override;
    std::function<bool(const QString&)> confirmDisplay; // replaced by tests

    // Sends bytes 0..length-1 of ArtNetTxBuffer to host:remote port. From a click a failure
    // throws (the error display shows it); from the tick it is logged once until a send works.
    bool SendArtNetPacket(const QString& host, std::size_t length) override;
    std::span<std::uint8_t> Tx() override { return link_.Tx(); }
    std::uint8_t TakeSequence() override { return link_.TakeSequence(); }
    artnet::ArtNetLink& link() { return link_; }
    UdpEndpoint* endpoint() const { return NMUDP1; }
    const Options& options() const { return options_; }
    QString ProgramFile(const QString& name) const override;
    QString DataFile(const QString& name) const override;
    QString Text(const QString& key, const QString& fallback) const override;

    // Controls and non-visual components in layout order (the walk of the language files).
    const std::vector<QObject*>& Components() const { return components_; }

    // --- start-up, resize, tick (published operations) -------------------------------------
    void FormCreate();
    void FormResize();
    void FormDestroy();
    bool CreateTimer();
    void DestroyTimer();
    void OnTick();
    std::uint64_t TicksRun() const { return ticksRun_; } // late ones included
    // The tick timer went off: runs every tick due by now, late ones included, and sets the
    // timer for the next.
    void TickTimerFired();
    void NMUDP1DataReceived(std::span<const std::uint8_t> datagram, const QString& fromIp);
    void DispatchArtNet(const QString& fromIp);
    void UpdateScreen(); // the VIEW page's grid from DmxOutputFrame
    static QStringList StartupBanner();
    static void CenterOnScreen(QWidget* window);
    // Sizes the window to open inside the available screen area: the default size where it
    // fits, else the area less a title bar, never below the size that shows every control.
    void FitToScreen(const QRect& available);
    static QSize FrameAllowance(const QWidget& window);
    static constexpr QSize kDefaultSize{1280, 800};
    static constexpr QSize kFrameAllowance{8, 40};

    void SetForm2(TForm2* form2) { form2_ = form2; }
    TForm2* Form2() const { return form2_; }

    Language& language() { return *language_; }
    NetTools& net() { return *net_; }
    NodePage& nodes() { return *nodes_; }
    RdmPage& rdm() { return *rdm_; }
    DmxPage& dmx() { return *dmx_; }
    UsartPage& usart() { return *usart_; }
    IapPage& iap() { return *iap_; }

    std::uint32_t TimerId = 0;
    float GridWidthRatio = 0.0f; // 0 until start-up takes it: the grid keeps its columns
    float SceneListWidthRatio = 1.0f;
    static constexpr std::size_t kShowFileBufferSize = 1048576;
    std::vector<std::uint8_t> showFileBuffer; // 1 MiB, filled by the last step of start-up

    // --- top of the window -------------------------------------------------------------
    QLabel* Label1;
    QComboBox* ComboBox_IP;
    QComboBox* ComboBoxSend;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton3;
    QTreeWidget* TreeView1;
    QSplitter* Splitter1; // between the tree and the pages
    static constexpr int kDefaultTreeWidth = 260;
    LogView* Message; // MessageLog
    QTabWidget* PageControl1;
    QGroupBox* GroupBox1;
    QLabel* Label_fernwave;
    QFrame* Panel1;
    QPushButton* SpeedButton10;
    UdpEndpoint* NMUDP1;

    // The pages' controls are the bases above, so each keeps its layout name here too.

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout(); // TForm1Layout.cpp
    // TForm1PageLayouts.cpp: one page each, in tab order.
    void BuildArtNetPage(LayoutKit& kit);
    void BuildRdmPage(LayoutKit& kit);
    void BuildDmxPage(LayoutKit& kit);
    void BuildViewPage(LayoutKit& kit);
    void BuildUsartPage(LayoutKit& kit);
    void BuildIapPage(LayoutKit& kit);
    void ApplyDesignAppearance(); // TForm1Layout.cpp
    void LoadPictures();
    void RestoreTreeWidth();
    void RestoreLevelFormat(); // config.cfg's [VIEW] Levels, kept when the box changes
    int GridScrollBarWidth() const;
    bool ShowTreeToolTip(QHelpEvent* event);
    void FillStringGrid();
    void PrepareSceneList();
    void LoadShowFile();
    // Start-up: the port is held by another program, or shared with one; said once.
    void ReportPortUse(bool bound, const QString& bindError);
    void Register(QObject* component) { components_.push_back(component); }
    TickSchedule::Clock::time_point TickNow() const;
    std::int64_t ArrivalNs() const; // of the datagram in hand

    Options options_;
    artnet::ArtNetLink link_;
    QTimer* tickTimer_ = nullptr;
    const ShownPage* shownPage_ = nullptr; // PageControl1's, read by every tick
    QTimer* treeWidthSave_ = nullptr;
    TickSchedule tickSchedule_;
    bool inTick_ = false;
    std::uint64_t ticksRun_ = 0;
    bool tickSendFailed_ = false;
    std::vector<QObject*> components_;
    IgnoredDatagramLog ignored_{[this](const QString& line) { Log(line); }};
    TForm2* form2_ = nullptr;

    std::unique_ptr<MessageLog> log_;
    std::unique_ptr<Language> language_;
    std::unique_ptr<NetTools> net_;
    std::unique_ptr<NodePage> nodes_;
    std::unique_ptr<RdmPage> rdm_;
    std::unique_ptr<DmxPage> dmx_;
    std::unique_ptr<IapPage> iap_; // before usart_, which uses its image store
    std::unique_ptr<UsartPage> usart_;
};
