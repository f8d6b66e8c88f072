#include "serial/UsartPage.h"

#include "ui/GuardedSlot.h"
#include "ui/NumericBox.h"
#include "app/TForm1.h"
#include "firmware/FirmwareImage.h"
#include "firmware/IapPage.h"
#include "serial/QtSerialLine.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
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

UsartPage::UsartPage(TForm1& form)
    : form_(form), port_(std::make_unique<serial::QtSerialLine>()), session_(*port_, *this) {
    // Pseudo-terminals and symlinks are not listed, so a path can be typed in.
    form_.ComboBoxPort->setEditable(true);
    form_.ComboBoxPort->setInsertPolicy(QComboBox::NoInsert);

    numericbox::AttachKeyFilter(form_.Edit_Myuniverse); // Edit_Universe1KeyPress

    QObject::connect(form_.SpeedButtonReadIP, &QPushButton::clicked, form_.SpeedButtonReadIP,
                     Guarded(form_, [this] { SpeedButtonReadIPClick(); }));
    QObject::connect(form_.SpeedButtonWriteIP, &QPushButton::clicked, form_.SpeedButtonWriteIP,
                     Guarded(form_, [this] { SpeedButtonWriteIPClick(); }));
    QObject::connect(form_.SpeedButton14, &QPushButton::clicked, form_.SpeedButton14,
                     Guarded(form_, [this] { SpeedButton14Click(); }));
    QObject::connect(form_.SpeedButton10, &QPushButton::clicked, form_.SpeedButton10,
                     Guarded(form_, [this] { SpeedButton10Click(); }));
    QObject::connect(form_.SpeedButton12, &QPushButton::clicked, form_.SpeedButton12,
                     Guarded(form_, [this] { SpeedButton12Click(); }));
    QObject::connect(form_.SpeedButton13, &QPushButton::clicked, form_.SpeedButton13,
                     Guarded(form_, [this] { SpeedButton13Click(); }));
    QObject::connect(form_.Edit_Myuniverse, &QLineEdit::textChanged, form_.Edit_Myuniverse,
                     [this] { Edit_MyuniverseChange(); });
    QObject::connect(form_.UpDownMyuniverse, &UpDown::clicked, form_.UpDownMyuniverse,
                     [this](UpDown::Button button) { UpDownMyuniverseClick(button); });
}

UsartPage::~UsartPage() = default;

void UsartPage::EnumerateSerialPorts() {
    QComboBox* box = form_.ComboBoxPort;
    box->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString name = info.systemLocation();
        if (name.isEmpty())
            continue;
        box->addItem(name);
        box->setCurrentIndex(0);
    }
}

void UsartPage::SerialSessionStep() {
    session_.Step();
}

// --- configuration requests -----------------------------------------------------------------

void UsartPage::RequestConfig(serial::SerialRequestKind kind) {
    if (session_.state() != serial::kIdle)
        return;
    // The frame is built on the tick; a box that cannot be read is reported here, where an
    // error display belongs.
    const QString universe = form_.Edit_Myuniverse->text();
    if (!numericbox::ReadNumber(universe)) {
        form_.ShowError(numericbox::ConversionErrorText(universe));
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
    QLineEdit* box = form_.Edit_Myuniverse;
    const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
    if (!value) {
        form_.ShowError(numericbox::ConversionErrorText(box->text()));
        return;
    }
    if (*value < 0)
        box->setText(QStringLiteral("0"));
    else if (*value > kUniverseMax)
        box->setText(QString::number(kUniverseMax));
}

void UsartPage::UpDownMyuniverseClick(UpDown::Button button) {
    QLineEdit* box = form_.Edit_Myuniverse;
    const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
    if (!value) {
        form_.ShowError(numericbox::ConversionErrorText(box->text()));
        return;
    }
    const std::int32_t next = numericbox::StepUniverse(
        *value, button == UpDown::Button::Next ? numericbox::Arrow::Up : numericbox::Arrow::Down);
    box->setText(QString::number(next));
    form_.UpDownMyuniverse->setPosition(next);
}

void UsartPage::SpeedButton10Click() {
    form_.Message->clear();
}

// --- serial firmware update -----------------------------------------------------------------

void UsartPage::SpeedButton12Click() {
    // Once the header is out the node expects exactly that image: a reload now would send
    // the rest of another one.
    const std::uint8_t state = session_.state();
    if (state == serial::kSendHeader || state == serial::kSendBlocks || state == serial::kFinish) {
        form_.Log(QStringLiteral("Serial update in progress: the image cannot be changed until "
                                 "it ends"));
        return;
    }
    // Pressed again while the tool waits for the loader: the way out of the wait.
    if (session_.EndLoaderWait())
        return;
    form_.iap().LoadSerialImage();
    if (ImageLength() == 0) {
        form_.Log(QStringLiteral("未打开下载文件"));
        return;
    }
    session_.StartUpdate();
}

void UsartPage::SpeedButton13Click() {
    if (session_.state() == serial::kLoaderWait && ImageLength() == 0) {
        form_.Log(QStringLiteral("未打开下载文件")); // never an update of length 0
        return;
    }
    if (!session_.StartTransfer()) {
        form_.Log(QStringLiteral("未发送程序更新命令"));
        return;
    }
    form_.Log(
        QString::fromStdString(firmware::SendingLine(form_.iap().image()[firmware::kSerialSlot])));
}

// --- what the session reads and writes ------------------------------------------------------

std::string UsartPage::PortText() const {
    return form_.ComboBoxPort->currentText().trimmed().toStdString();
}

std::optional<serial::NodeConfigRequest> UsartPage::RequestValues() {
    const QString universeText = form_.Edit_Myuniverse->text();
    const std::optional<std::int32_t> universe = numericbox::ReadNumber(universeText);
    if (!universe) {
        form_.Log(numericbox::ConversionErrorText(universeText));
        return std::nullopt;
    }
    serial::NodeConfigRequest request;
    request.ip = serial::DottedToBytes(form_.Edit_MYIP->text().toStdString());
    request.mask = serial::DottedToBytes(form_.Edit_MYMASK->text().toStdString());
    request.gateway = serial::DottedToBytes(form_.Edit_MYGW->text().toStdString());
    request.universe = static_cast<std::uint16_t>(std::clamp(*universe, 0, kUniverseMax));
    request.ipMode =
        static_cast<std::uint8_t>(std::clamp(form_.ComboBoxIP->currentIndex(), 0, 255));
    return request;
}

void UsartPage::Log(std::string_view utf8Line) {
    form_.Log(QString::fromUtf8(utf8Line.data(), static_cast<qsizetype>(utf8Line.size())));
}

void UsartPage::ShowAnswer(const serial::NodeConfigAnswer& answer) {
    form_.Edit_MYIP->setText(ToQString(answer.ip));
    form_.Edit_MYMASK->setText(ToQString(answer.mask));
    form_.Edit_MYGW->setText(ToQString(answer.gateway));
    form_.Edit_Myuniverse->setText(QString::number(answer.universe)); // the change handler clamps
    // A mode the list does not have would blank the box; keep the current one.
    if (answer.ipMode < form_.ComboBoxIP->count())
        form_.ComboBoxIP->setCurrentIndex(answer.ipMode);
}

void UsartPage::SetProgress(int percent) {
    form_.ProgressBarIAP->setValue(percent);
}

std::span<const std::uint8_t> UsartPage::ImageSlot() const {
    return form_.iap().image()[firmware::kSerialSlot].data;
}

std::uint32_t UsartPage::ImageLength() const {
    const std::int32_t length = form_.iap().image()[firmware::kSerialSlot].length;
    return static_cast<std::uint32_t>(std::clamp(length, 0, firmware::kMaxImageLength));
}
