#include "serial/UsartPage.h"

#include "firmware/FirmwareImage.h"
#include "firmware/IapPage.h"
#include "serial/QtSerialLine.h"
#include "ui/GuardedSlot.h"
#include "ui/NumericBox.h"
#include "ui/PageHost.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPortInfo>

#include <algorithm>

namespace {
constexpr std::int32_t kUniverseMax = 32767;

QString ToQString(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(serial::BytesToDotted(bytes));
}
} // namespace

UsartPage::UsartPage(PageHost& host, const UsartPageControls& controls, IapPage& iap)
    : host_(host), ui_(controls), iap_(iap), port_(std::make_unique<serial::QtSerialLine>()),
      session_(*port_, *this) {
    // Pseudo-terminals and symlinks are not listed, so a path can be typed in.
    ui_.ComboBoxPort->setEditable(true);
    ui_.ComboBoxPort->setInsertPolicy(QComboBox::NoInsert);

    numericbox::AttachKeyFilter(ui_.Edit_Myuniverse); // Edit_Universe1KeyPress

    const auto onClick = [this](QPushButton* button, auto handler) {
        QObject::connect(button, &QPushButton::clicked, button, Guarded(host_, handler));
    };
    onClick(ui_.SpeedButtonReadIP, [this] { SpeedButtonReadIPClick(); });
    onClick(ui_.SpeedButtonWriteIP, [this] { SpeedButtonWriteIPClick(); });
    onClick(ui_.SpeedButton14, [this] { SpeedButton14Click(); });
    onClick(ui_.SpeedButton12, [this] { SpeedButton12Click(); });
    onClick(ui_.SpeedButton13, [this] { SpeedButton13Click(); });
    // The serial image file belongs to the image store.
    onClick(ui_.SpeedButton15, [this] { iap_.SpeedButton15Click(); });
    onClick(ui_.SavePatch, [this] { iap_.SavePatchClick(); });
    QObject::connect(ui_.Edit_Myuniverse, &QLineEdit::textChanged, ui_.Edit_Myuniverse,
                     [this] { Edit_MyuniverseChange(); });
    QObject::connect(ui_.UpDownMyuniverse, &UpDown::clicked, ui_.UpDownMyuniverse,
                     [this](UpDown::Button button) { UpDownMyuniverseClick(button); });
}

UsartPage::~UsartPage() = default;

void UsartPage::EnumerateSerialPorts() {
    QComboBox* box = ui_.ComboBoxPort;
    box->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString name = info.systemLocation();
        if (name.isEmpty())
            continue;
        box->addItem(name);
        box->setCurrentIndex(0);
    }
}

void UsartPage::TickJob() {
    if (session_.state() != serial::kIdle)
        session_.Step();
}

// --- configuration requests -----------------------------------------------------------------

void UsartPage::RequestConfig(serial::SerialRequestKind kind) {
    if (session_.state() != serial::kIdle)
        return;
    // The frame is built on the tick; a box that cannot be read is reported here, where an
    // error display belongs.
    const QString universe = ui_.Edit_Myuniverse->text();
    if (!numericbox::ReadNumber(universe)) {
        host_.ShowError(numericbox::ConversionErrorText(universe));
        return;
    }
    session_.RequestConfig(kind);
}

void UsartPage::SpeedButtonReadIPClick() {
    RequestConfig(serial::SerialRequestKind::ReadConfig);
}
void UsartPage::SpeedButtonWriteIPClick() {
    RequestConfig(serial::SerialRequestKind::WriteConfig);
}
void UsartPage::SpeedButton14Click() {
    RequestConfig(serial::SerialRequestKind::FactoryReset);
}

void UsartPage::Edit_MyuniverseChange() {
    QLineEdit* box = ui_.Edit_Myuniverse;
    const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
    if (!value) {
        host_.ShowError(numericbox::ConversionErrorText(box->text()));
        return;
    }
    if (*value < 0)
        box->setText(QStringLiteral("0"));
    else if (*value > kUniverseMax)
        box->setText(QString::number(kUniverseMax));
}

void UsartPage::UpDownMyuniverseClick(UpDown::Button button) {
    QLineEdit* box = ui_.Edit_Myuniverse;
    const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
    if (!value) {
        host_.ShowError(numericbox::ConversionErrorText(box->text()));
        return;
    }
    const std::int32_t next = numericbox::StepUniverse(
        *value, button == UpDown::Button::Next ? numericbox::Arrow::Up : numericbox::Arrow::Down);
    box->setText(QString::number(next));
    ui_.UpDownMyuniverse->setPosition(next);
}

// --- serial firmware update -----------------------------------------------------------------

void UsartPage::SpeedButton12Click() {
    // Once the header is out the node expects exactly that image: a reload now would send
    // the rest of another one.
    const std::uint8_t state = session_.state();
    if (state == serial::kSendHeader || state == serial::kSendBlocks || state == serial::kFinish) {
        host_.Log(QStringLiteral("Serial update in progress: the image cannot be changed until "
                                 "it ends"));
        return;
    }
    // Pressed again while the tool waits for the loader: the way out of the wait.
    if (session_.EndLoaderWait())
        return;
    iap_.LoadSerialImage();
    if (ImageLength() == 0) {
        host_.Log(QStringLiteral("未打开下载文件"));
        return;
    }
    session_.StartUpdate();
}

void UsartPage::SpeedButton13Click() {
    if (session_.state() == serial::kLoaderWait && ImageLength() == 0) {
        host_.Log(QStringLiteral("未打开下载文件")); // never an update of length 0
        return;
    }
    if (!session_.StartTransfer()) {
        host_.Log(QStringLiteral("未发送程序更新命令"));
        return;
    }
    host_.Log(QString::fromStdString(firmware::SendingLine(iap_.image()[firmware::kSerialSlot])));
}

// --- what the session reads and writes ------------------------------------------------------

std::string UsartPage::PortText() const {
    return ui_.ComboBoxPort->currentText().trimmed().toStdString();
}

std::optional<serial::NodeConfigRequest> UsartPage::RequestValues() {
    const QString universeText = ui_.Edit_Myuniverse->text();
    const std::optional<std::int32_t> universe = numericbox::ReadNumber(universeText);
    if (!universe) {
        host_.Log(numericbox::ConversionErrorText(universeText));
        return std::nullopt;
    }
    serial::NodeConfigRequest request;
    request.ip = serial::DottedToBytes(ui_.Edit_MYIP->text().toStdString());
    request.mask = serial::DottedToBytes(ui_.Edit_MYMASK->text().toStdString());
    request.gateway = serial::DottedToBytes(ui_.Edit_MYGW->text().toStdString());
    request.universe = static_cast<std::uint16_t>(std::clamp(*universe, 0, kUniverseMax));
    request.ipMode = static_cast<std::uint8_t>(std::clamp(ui_.ComboBoxIP->currentIndex(), 0, 255));
    return request;
}

void UsartPage::Log(std::string_view utf8Line) {
    host_.Log(QString::fromUtf8(utf8Line.data(), static_cast<qsizetype>(utf8Line.size())));
}

void UsartPage::ShowAnswer(const serial::NodeConfigAnswer& answer) {
    ui_.Edit_MYIP->setText(ToQString(answer.ip));
    ui_.Edit_MYMASK->setText(ToQString(answer.mask));
    ui_.Edit_MYGW->setText(ToQString(answer.gateway));
    ui_.Edit_Myuniverse->setText(QString::number(answer.universe)); // the change handler clamps
    // A mode the list does not have would blank the box; keep the current one.
    if (answer.ipMode < ui_.ComboBoxIP->count())
        ui_.ComboBoxIP->setCurrentIndex(answer.ipMode);
}

void UsartPage::SetProgress(int percent) {
    ui_.ProgressBarIAP->setValue(percent);
}

std::span<const std::uint8_t> UsartPage::ImageSlot() const {
    return iap_.image()[firmware::kSerialSlot].data;
}

std::uint32_t UsartPage::ImageLength() const {
    const std::int32_t length = iap_.image()[firmware::kSerialSlot].length;
    return static_cast<std::uint32_t>(std::clamp(length, 0, firmware::kMaxImageLength));
}
