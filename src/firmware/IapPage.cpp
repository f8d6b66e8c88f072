#include "firmware/IapPage.h"

#include "artnet/ArtNetPacket.h"
#include "artnet/NodeProtocol.h"
#include "net/Ipv4.h"
#include "net/NetTools.h"
#include "ui/GuardedSlot.h"
#include "ui/NumericBox.h"
#include "ui/PageHost.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace {

std::filesystem::path LocalPath(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString kTransferRunning =
    QStringLiteral("IAP transfer in progress: the image cannot be changed until it ends");

} // namespace

class IapPage::SessionIo final : public firmware::NetIapSession::Io {
public:
    explicit SessionIo(IapPage& page) : page_(page) {}
    bool Send(bool marker, std::span<const std::uint8_t> payload) override {
        return page_.SendIapPacket(marker, payload);
    }
    void Progress(int percent) override { page_.ui_.ProgressBarNetIAP->setValue(percent); }
    void Log(std::string_view line) override { page_.host_.Log(Utf8(line)); }
    std::string MarkerText() override { return page_.ui_.EditIAP->text().toStdString(); }

private:
    IapPage& page_;
};

IapPage::IapPage(PageHost& host, const IapPageControls& controls, const artnet::NodeTable& nodes,
                 const NetTools& net, QLineEdit* universeBox, QComboBox* sendBox)
    : host_(host), ui_(controls), nodes_(nodes), net_(net), universeBox_(universeBox),
      sendBox_(sendBox), dialogs_(std::make_unique<QtFileDialogs>()),
      io_(std::make_unique<SessionIo>(*this)) {
    ui_.EditIAP->setMaxLength(static_cast<int>(firmware::kMarkerSize));
    QObject::connect(ui_.SpeedButton16, &QPushButton::clicked, ui_.SpeedButton16,
                     Guarded(host_, [this] { SpeedButton16Click(); }));
    // The layout binds no handler to this button; without it an ".IAP" file cannot be saved.
    QObject::connect(ui_.SpeedButtonSave, &QPushButton::clicked, ui_.SpeedButtonSave,
                     Guarded(host_, [this] { SpeedButtonSaveClick(); }));
    QObject::connect(ui_.SpeedButton17, &QPushButton::clicked, ui_.SpeedButton17,
                     Guarded(host_, [this] { SpeedButton17Click(); }));
    QObject::connect(ui_.SpeedButton19, &QPushButton::clicked, ui_.SpeedButton19,
                     Guarded(host_, [this] { SpeedButton19Click(); }));
}

IapPage::~IapPage() = default;

void IapPage::LogBatch(std::string_view lines) {
    // A HEX file logs a line per data byte. A text block per line costs the log some
    // microseconds each (a 256 KiB image took a second); sixteen lines to a block, joined by
    // line separators, cost a fifteenth of that and still show, copy and read back
    // (toPlainText) as separate lines.
    constexpr int kLinesPerBlock = 16;
    QString text = Utf8(lines);
    int n = 0;
    for (QChar& c : text)
        if (c == QLatin1Char('\n') && ++n % kLinesPerBlock != 0)
            c = QChar(QChar::LineSeparator);
    host_.Log(text);
}

void IapPage::Memo(std::string_view lines) {
    ui_.Memo1->appendPlainText(Utf8(lines));
}

// The file dialogs open over the window.
QWidget* IapPage::DialogParent() const {
    return ui_.TabSheet6->window();
}

// --- serial image file ----------------------------------------------------------------------

void IapPage::SpeedButton15Click() {
    const QStringList files =
        dialogs_->Open(DialogParent(), {.filter = QStringLiteral("fernwave*.wd|*.wd;*.bin")});
    if (files.isEmpty())
        return;
    openDialog1Files_ = files;
    host_.ClearLog();
    host_.Log(QStringLiteral("您选择了 ") + QString::number(files.size()) +
              QStringLiteral(" 文件."));
    host_.Log(files.first());
}

void IapPage::LoadSerialImage() {
    if (openDialog1Files_.isEmpty())
        return;
    firmware::LoadSerialImage(LocalPath(openDialog1Files_.first()), image_,
                              [this](std::string_view lines) { host_.Log(Utf8(lines)); });
}

void IapPage::SavePatchClick() {
    SaveSlot(firmware::kSerialSlot,
             {.filter = QStringLiteral("fernwave*.wd|*.wd"),
              .defaultExt = QStringLiteral("wd"),
              .fileName = QStringLiteral("NOVAGATE V1.0.0")},
             {QStringLiteral(".wd")});
}

// --- network image file ---------------------------------------------------------------------

void IapPage::SpeedButton16Click() {
    if (session_.busy) {
        host_.Log(kTransferRunning);
        return;
    }
    const QStringList files = dialogs_->Open(
        DialogParent(), {.filter = QStringLiteral("fernwave*.IAP|*.IAP;*.bin;*.HEX")});
    if (files.isEmpty())
        return;
    openDialog2Files_ = files;
    ui_.Memo1->clear();
    ui_.Memo1->appendPlainText(QStringLiteral("您选择了文件"));
    ui_.Memo1->appendPlainText(files.first());
    firmware::LoadNetworkImage(
        LocalPath(files.first()), image_, [this](std::string_view lines) { LogBatch(lines); },
        [this](std::string_view lines) { Memo(lines); });
}

void IapPage::SpeedButtonSaveClick() {
    SaveSlot(firmware::kNetworkSlot,
             {.filter = QStringLiteral("fernwave*.IAP|*.IAP"),
              .defaultExt = QStringLiteral("IAP"),
              .fileName = QStringLiteral("D-EDI V1.00")},
             {QStringLiteral(".IAP"), QStringLiteral(".iap")});
}

void IapPage::SaveSlot(int slot, const FileDialogs::Request& request, const QStringList& accepted) {
    const firmware::FirmwareImage::Slot& s = image_[slot];
    if (s.length <= 0) {
        host_.Log(Utf8(firmware::kOpenFileFirst));
        return;
    }
    const QString chosen = dialogs_->Save(DialogParent(), request);
    if (chosen.isEmpty())
        return;
    // A name without the image extension would load back as another kind of file.
    const QString name = WithDefaultExtension(chosen, request.defaultExt, accepted);
    const std::string error =
        firmware::SaveImageFile(LocalPath(name), s.data.first(static_cast<std::size_t>(s.length)));
    if (!error.empty())
        host_.Log(QString::fromStdString(error));
}

// --- network transfer -----------------------------------------------------------------------

void IapPage::SpeedButton17Click() {
    if (session_.busy)
        return;
    // Every node that hears the broadcast restarts into its loader and stops its show.
    const QString host = sendBox_->currentText();
    const QString question =
        host_
            .Text(QStringLiteral("ConfirmLoaderRestart"),
                  QStringLiteral("Restart every node that hears %1 into its firmware loader? "
                                 "%2 listed node(s) are on it; they stop their output until "
                                 "they get an image or are powered again."))
            .arg(host)
            .arg(NodesReached(host));
    if (!host_.Confirm(question))
        return;
    session_.Restart(*io_);
}

int IapPage::NodesReached(const QString& host) const {
    const std::optional<std::uint32_t> destination = net::ParseDotted(host.toStdString());
    if (!destination)
        return 0;
    const std::uint32_t mask = net::SubnetMaskOf(*destination, net_.Listed());
    int reached = 0;
    for (int i = 0; i < nodes_.NodeCount(); ++i) {
        const artnet::Ipv4& ip = nodes_[i].ip;
        const std::uint32_t address = static_cast<std::uint32_t>(ip[0]) << 24 |
                                      static_cast<std::uint32_t>(ip[1]) << 16 |
                                      static_cast<std::uint32_t>(ip[2]) << 8 | ip[3];
        if (net::BroadcastAddress(address, mask) == (*destination | ~mask))
            ++reached;
    }
    return reached;
}

void IapPage::SpeedButton19Click() {
    const firmware::FirmwareImage::Slot& slot = image_[firmware::kNetworkSlot];
    const bool wasBusy = session_.busy != 0;
    if (session_.Start(!openDialog2Files_.isEmpty(), slot.length, *io_)) {
        host_.Log(Utf8(firmware::SendingLine(slot)));
        ui_.ProgressBarNetIAP->setValue(0);
    } else if (!wasBusy && !openDialog2Files_.isEmpty() && slot.length <= 0) {
        host_.Log(openDialog2Files_.first() + QStringLiteral(" gave no image: open a good file"));
    }
}

void IapPage::TickJob() {
    if (session_.state == kStopped)
        return;
    const int period = 3 * (ui_.ComboBoxSpeed->currentIndex() + 1);
    if (tickCounter_ >= period) {
        session_.Step(image_, *io_);
        tickCounter_ = 0;
    }
    ++tickCounter_;
}

bool IapPage::SendIapPacket(bool marker, std::span<const std::uint8_t> payload) {
    const std::int32_t universe =
        numericbox::Clamp(numericbox::ReadNumber(universeBox_->text()).value_or(0), 0, 32767);
    const std::size_t length = artnet::BuildArtDmxLayout(
        host_.Tx(), marker ? artnet::OpIapStart : artnet::OpIapData, host_.TakeSequence(),
        static_cast<std::uint16_t>(universe), payload);
    return host_.SendArtNetPacket(sendBox_->currentText(), length);
}
