#include "rdm/RdmPage.h"

#include "rdm/RdmFrame.h"
#include "rdm/TForm2.h"
#include "ui/GuardedSlot.h"
#include "ui/NumericBox.h"
#include "ui/PageHost.h"
#include "ui/ToggleCaption.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class LabelClick : public QObject {
public:
    LabelClick(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onClick_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

} // namespace

RdmPage::RdmPage(PageHost& host, const RdmPageControls& controls,
                 const std::array<QLineEdit*, 4>& universeBoxes, QPushButton* findButton,
                 QComboBox* sendToBox, const artnet::NodeTable& nodes)
    : pagePacer(kRequestGapMs, [this](const QString& m) { host_.ShowError(m); }),
      patchPacer(kRequestGapMs, [this](const QString& m) { host_.ShowError(m); }), nodes_(nodes),
      host_(host), c_(controls), universeBoxes_(universeBoxes), sendToBox_(sendToBox),
      answers_([this](std::uint64_t uid) {
          host_.Log(QStringLiteral("No answer from ") + QString::fromStdString(rdm::UidText(uid)));
      }) {
    clock = [] { return std::chrono::steady_clock::now(); };
    todTimer_.setSingleShot(true);
    todTimer_.setTimerType(Qt::PreciseTimer);
    todTimer_.setInterval(kProgressMs);
    QObject::connect(&todTimer_, &QTimer::timeout, Guarded(host_, [this] { TodAnswerTimeout(); }));

    // What the technician changes by hand is what "写Write" sends.
    QObject::connect(c_.ComboBox_personality, &QComboBox::activated,
                     [this] { shown.personalityEdited = true; });
    QObject::connect(c_.Edit_DeviceName, &QLineEdit::textEdited,
                     [this] { shown.labelEdited = true; });
    QObject::connect(c_.Edit_address, &QLineEdit::textEdited,
                     [this] { shown.addressEdited = true; });

    QObject::connect(findButton, &QPushButton::clicked,
                     Guarded(host_, [this] { SpeedButton2Click(); }));
    QObject::connect(c_.ComboBox_UID, &QComboBox::activated,
                     Guarded(host_, [this] { ComboBox_UIDChange(); }));
    QObject::connect(c_.SpeedButton8, &QPushButton::clicked,
                     Guarded(host_, [this] { SpeedButton8Click(); }));
    QObject::connect(c_.SpeedButton9, &QPushButton::clicked,
                     Guarded(host_, [this] { SpeedButton9Click(); }));
    QObject::connect(c_.BitBtn_Identify, &QPushButton::clicked,
                     Guarded(host_, [this] { BitBtn_IdentifyClick(); }));
    c_.ImageB->installEventFilter(new LabelClick(c_.ImageB, [this] { ImageBClick(); }));

    numericbox::AttachKeyFilter(c_.Edit_address);
    numericbox::AttachClick(c_.Edit_address, [this] { Edit_addressClick(); });
    QObject::connect(c_.Edit_address, &QLineEdit::textChanged, [this] { Edit_addressChange(); });
    QObject::connect(c_.UpDown3, &UpDown::clicked,
                     [this](UpDown::Button button) { UpDown3Click(button); });
}

void RdmPage::TickJob() {
    const RdmSweeps::Actions actions{
        [this](std::uint32_t row) { RdmGetDeviceInfo(static_cast<int>(row)); },
        [this](std::uint32_t row, std::uint8_t value) {
            RdmSetIdentify(static_cast<int>(row), value);
        }};
    const TForm2* patch = patchWindow ? patchWindow() : nullptr;
    sweeps.Step(static_cast<std::uint32_t>(c_.ComboBox_UID->count()),
                patch ? patch->SelectedRow() : -1, actions);
}

// --- the page -----------------------------------------------------------------------------

void RdmPage::ComboBox_UIDChange() {
    const int row = SelectedRow();
    if (row >= 0)
        StartRead(RdmUidList.rows[static_cast<std::size_t>(row)].Uid);
}

void RdmPage::SpeedButton8Click() {
    const int row = SelectedRow();
    if (row >= 0)
        StartRead(RdmUidList.rows[static_cast<std::size_t>(row)].Uid);
}

void RdmPage::StartRead(std::uint64_t uid) {
    ShowResponder(uid);
    shown.addressEdited = shown.personalityEdited = shown.labelEdited = false;
    shown.personalityCount = -1; // asked again: the descriptions wait for this answer
    c_.ComboBox_personality->clear();

    auto get = [this, uid](void (RdmPage::*command)(int)) -> RdmPacer::Step {
        return [this, uid, command] {
            SendWatched(uid, [this, command](int row) { (this->*command)(row); });
            return true;
        };
    };
    std::vector<RdmPacer::Step> steps;
    steps.push_back([this, uid] {
        deviceInfoAskedAt_ = RdmAnswerWatch::Clock::now();
        SendWatched(uid, [this](int row) { RdmGetDeviceInfo(row); });
        return true;
    });
    steps.push_back(get(&RdmPage::RdmGetDeviceLabel));
    steps.push_back(get(&RdmPage::RdmGetManufacturerLabel));
    steps.push_back(get(&RdmPage::RdmGetModelDescription));
    // The descriptions go with the count this responder gives; until its DEVICE_INFO answer
    // came (at most the answer time) the step waits, one gap at a time.
    steps.push_back([this, uid] {
        if (shown.uid != uid)
            return true;
        if (shown.personalityCount < 0 &&
            RdmAnswerWatch::Clock::now() - deviceInfoAskedAt_ < std::chrono::seconds(1))
            return false;
        std::vector<RdmPacer::Step> descriptions;
        for (int n = 1; n <= shown.personalityCount; ++n)
            descriptions.push_back([this, uid, n] {
                SendWatched(uid, [this, n](int row) {
                    RdmGetPersonalityDescription(row, static_cast<std::uint8_t>(n));
                });
                return true;
            });
        pagePacer.Append(std::move(descriptions));
        return true;
    });

    // A new choice ends the read of the previous one, but lets a write finish first.
    if (pagePacer.Busy() && !readRunning_)
        pagePacer.Append(std::move(steps));
    else
        pagePacer.Start(std::move(steps), [this] { readRunning_ = false; });
    readRunning_ = true;
}

void RdmPage::SpeedButton9Click() {
    const QString text = c_.Edit_address->text();
    const bool noAddress = text == QString::fromUtf8(rdm::kNoStartAddressText);
    const std::optional<std::int32_t> address =
        noAddress ? std::optional<std::int32_t>(0) : numericbox::ReadNumber(text);
    if (!address) {
        host_.ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    const int row = SelectedRow();
    if (row < 0)
        return;
    const std::uint64_t uid = RdmUidList.rows[static_cast<std::size_t>(row)].Uid;
    ShowResponder(uid);

    // Only what this responder reported or the technician changed since the last read.
    std::vector<RdmPacer::Step> steps;
    auto step = [this, uid](std::function<void(int row)> send) -> RdmPacer::Step {
        return [this, uid, send = std::move(send)] {
            SendWatched(uid, send);
            return true;
        };
    };
    if (!noAddress && !shown.noFootprint && (shown.addressRead || shown.addressEdited)) {
        const std::int64_t value = *address;
        steps.push_back(step([this, value](int r) { RdmSetStartAddress(r, value); }));
        shown.addressRead = true;
    }
    QComboBox* personalities = c_.ComboBox_personality;
    if (shown.personalityEdited && personalities->currentIndex() >= 0) {
        const int personality = personalities->currentData().toInt();
        if (personality >= 1 && personality <= 255)
            steps.push_back(step([this, personality](int r) {
                RdmSetPersonality(r, static_cast<std::uint8_t>(personality));
            }));
    }
    if (shown.labelEdited) {
        const QString label = c_.Edit_DeviceName->text();
        steps.push_back(step([this, label](int r) { RdmSetDeviceLabel(r, label); }));
    }
    steps.push_back(step([this](int r) { RdmGetDeviceInfo(r); }));
    shown.addressEdited = shown.personalityEdited = shown.labelEdited = false;
    readRunning_ = false;
    pagePacer.Start(std::move(steps));
}

void RdmPage::BitBtn_IdentifyClick() {
    // The state is kept apart from the caption, which the language file may change.
    ToggleCaption* identify = ToggleCaption::Of(c_.BitBtn_Identify);
    identify->Flip();
    const bool start = identify->IsOn();
    const int row = SelectedRow();
    if (row >= 0)
        SendWatched(RdmUidList.rows[static_cast<std::size_t>(row)].Uid,
                    [this, start](int r) { RdmSetIdentify(r, start ? 1 : 0); });
}

void RdmPage::ImageBClick() {
    OpenPatchWindow();
}

void RdmPage::SpeedButton20Click() {
    OpenPatchWindow();
}

void RdmPage::OpenPatchWindow() {
    SortUidListByAddress();
    TForm2* patch = patchWindow ? patchWindow() : nullptr;
    if (!patch)
        return;
    patch->ListView1->clear();
    for (int i = 0; i < c_.ComboBox_UID->count(); ++i)
        patch->AddPatchRow(i);
    patch->PaintBox1->update();
    patch->show();
    patch->raise();
}

void RdmPage::Edit_addressChange() {
    QLineEdit* box = c_.Edit_address;
    if (box->text() == QString::fromUtf8(rdm::kNoStartAddressText))
        return; // a responder without a start address: nothing to keep in range
    const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
    if (!value) {
        host_.ShowError(numericbox::ConversionErrorText(box->text()));
        return;
    }
    if (*value < 1)
        box->setText(QStringLiteral("1"));
    else if (*value > 512)
        box->setText(QStringLiteral("512"));
}

void RdmPage::Edit_addressClick() {
    c_.Edit_address->selectAll();
}

void RdmPage::UpDown3Click(UpDown::Button button) {
    QLineEdit* box = c_.Edit_address;
    if (box->text() == QString::fromUtf8(rdm::kNoStartAddressText))
        return; // no start address to step
    const std::optional<std::int32_t> value = numericbox::ReadNumber(box->text());
    if (!value) {
        host_.ShowError(numericbox::ConversionErrorText(box->text()));
        return;
    }
    const std::int32_t next = numericbox::StepWithin(
        *value, button == UpDown::Button::Next ? numericbox::Arrow::Up : numericbox::Arrow::Down, 1,
        512);
    box->setText(QString::number(next));
    c_.UpDown3->setPosition(next);
    shown.addressEdited = true;
}
