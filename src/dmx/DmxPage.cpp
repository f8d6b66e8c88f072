#include "dmx/DmxPage.h"

#include "ui/GuardedSlot.h"
#include "app/Language.h"
#include "ui/NumericBox.h"
#include "app/TForm1.h"
#include "ui/ToggleCaption.h"
#include "artnet/ArtNetPacket.h"
#include "artnet/NodeNameText.h"
#include "artnet/NodePage.h"
#include "dmx/ArtDmxIn.h"
#include "dmx/ShowFile.h"
#include "rdm/TForm2.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

const QString kRecordingLine = QStringLiteral("DMX文件录制中。。。");
const QString kShowFileName = QStringLiteral("fernwave.show");
const QString kRecordingFileName = QStringLiteral("fernwave.dmx");

// Calls `hook` for every event of one object; the event goes on to the object unless the
// hook says it was consumed.
class EventHook : public QObject {
public:
    EventHook(QObject* watched, std::function<bool(QEvent*)> hook)
        : QObject(watched), hook_(std::move(hook)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        return hook_(event) || QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QEvent*)> hook_;
};

// The 256 level texts, built once: the grid and the labels are renewed at packet rate.
const QString& LevelText(std::uint8_t level) {
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = QString::number(i);
        return t;
    }();
    return texts[level];
}

constexpr int kGridRefreshFallbackMs = 50;

std::uint16_t ClampUniverse(std::int32_t value) {
    return static_cast<std::uint16_t>(std::clamp(value, 0, dmx::kMaxUniverse));
}

} // namespace

DmxPage::DmxPage(TForm1& form) : form_(form), gridRefresh_(new QTimer(&form)) {
    shownLevels_.fill(-1);
    // The grid follows the frame at most once per tick, however fast packets come.
    gridRefresh_->setSingleShot(true);
    QObject::connect(gridRefresh_, &QTimer::timeout, &form_, [this] { UpdateScreen(); });

    for (int k = 0; k < 12; ++k)
        QObject::connect(form_.ScrollBar[static_cast<std::size_t>(k)], &QScrollBar::valueChanged,
                         &form_, [this, k] { ScrollBarChange(k); });
    QObject::connect(form_.ScrollBarDMX, &QScrollBar::valueChanged, &form_,
                     [this] { ScrollBarDMXChange(); });

    QObject::connect(form_.ListViewUniverses, &QTreeWidget::itemClicked, &form_,
                     [this](QTreeWidgetItem* item) { ListViewUniversesClick(item); });

    numericbox::AttachKeyFilter(form_.Edit_dmxuni);
    numericbox::AttachClick(form_.Edit_dmxuni, [this] { Edit_dmxuniClick(); });
    QObject::connect(form_.Edit_dmxuni, &QLineEdit::textChanged, &form_,
                     [this] { Edit_dmxuniChange(); });
    QObject::connect(form_.UpDowndmxuni, &UpDown::clicked, &form_,
                     [this](UpDown::Button b) { UpDowndmxuniClick(b); });
    QObject::connect(form_.SpeedButton11, &QPushButton::clicked, &form_,
                     Guarded(form_, [this] { SpeedButton11Click(); }));

    QObject::connect(form_.SpeedButton_Add, &QPushButton::clicked, &form_,
                     Guarded(form_, [this] { SpeedButton_AddClick(); }));
    QObject::connect(form_.SpeedButton_Delete, &QPushButton::clicked, &form_,
                     Guarded(form_, [this] { SpeedButton_DeleteClick(); }));
    QObject::connect(form_.SpeedButton18, &QPushButton::clicked, &form_,
                     Guarded(form_, [this] { SpeedButton18Click(); }));
    QObject::connect(form_.SpeedButton22, &QPushButton::clicked, &form_,
                     Guarded(form_, [this] { SpeedButton22Click(); }));
    QObject::connect(form_.ComboBox_Fade, &QComboBox::editTextChanged, &form_,
                     [this] { ComboBox_FadeChange(); });
    QObject::connect(form_.ComboBox_Hold, &QComboBox::editTextChanged, &form_,
                     [this] { ComboBox_HoldChange(); });
    // Selection moves on press, so at release the clicked row is the selected one.
    new EventHook(form_.ListView1->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonRelease)
            ListView1Click();
        return false;
    });
    // Key-down sees the row selected before the key acts, key-up the row after it.
    new EventHook(form_.ListView1, [this](QEvent* event) {
        if (event->type() == QEvent::KeyPress)
            ListView1KeyDown();
        else if (event->type() == QEvent::KeyRelease)
            ListView1KeyUp();
        return false;
    });

    numericbox::AttachKeyFilter(form_.Edit_viewuni);
    numericbox::AttachClick(form_.Edit_viewuni, [this] { Edit_viewuniClick(); });
    QObject::connect(form_.Edit_viewuni, &QLineEdit::textChanged, &form_,
                     [this] { Edit_viewuniChange(); });
    QObject::connect(form_.UpDownviewuni, &UpDown::clicked, &form_,
                     [this](UpDown::Button b) { UpDownviewuniClick(b); });
    QObject::connect(form_.SpeedButton23, &QPushButton::clicked, &form_,
                     Guarded(form_, [this] { SpeedButton23Click(); }));
    // Without the button there is no way to start a recording.
    form_.SpeedButton23->setVisible(true);

    // Levels written while the page was hidden (monitor, recording, patch window) show when
    // it is shown again.
    QObject::connect(form_.PageControl1, &QTabWidget::currentChanged, &form_, [this] {
        if (form_.PageControl1->currentWidget() == form_.TabSheet3)
            RefreshFaders();
    });
}

void DmxPage::FrameWritten() {
    RefreshFaders();
    ShowOnPatchWindow();
}

void DmxPage::ShowOnPatchWindow() {
    if (TForm2* patch = form_.Form2(); patch && patch->isVisible())
        patch->ShowFrame();
}

// --- output page ----------------------------------------------------------------------------

void DmxPage::ScrollBarChange(int fader) {
    const auto k = static_cast<std::size_t>(fader);
    const int level = 255 - form_.ScrollBar[k]->value();
    const auto element = static_cast<std::size_t>(FaderWindowStart + fader);
    if (element >= DmxOutputFrame.size() || level < 0 || level > 255)
        return;
    DmxOutputFrame[element] = static_cast<std::uint8_t>(level);
    form_.Label_D[k]->setText(LevelText(static_cast<std::uint8_t>(level)));
    if (!refreshing_) // a fader moved on this page, not one following the frame
        ShowOnPatchWindow();
}

void DmxPage::ScrollBarDMXChange() {
    FaderWindowStart =
        std::clamp(form_.ScrollBarDMX->value(), 0, static_cast<int>(dmx::kChannels) - 12);
    for (int k = 0; k < 12; ++k)
        form_.Label_C[static_cast<std::size_t>(k)]->setText(
            QString::number(FaderWindowStart + k + 1));
    RefreshFaders();
}

void DmxPage::RefreshFaders() {
    const bool outer = !refreshing_;
    refreshing_ = true;
    for (int k = 0; k < 12; ++k) {
        QScrollBar* fader = form_.ScrollBar[static_cast<std::size_t>(k)];
        const int position = 255 - DmxOutputFrame[static_cast<std::size_t>(FaderWindowStart + k)];
        if (fader->value() != position)
            fader->setValue(position); // runs that fader's change handler
        // A fader already in place may still have an old label.
        form_.Label_D[static_cast<std::size_t>(k)]->setText(
            LevelText(DmxOutputFrame[static_cast<std::size_t>(FaderWindowStart + k)]));
    }
    if (outer)
        refreshing_ = false;
}

void DmxPage::RenewFaderLabels() {
    FaderWindowStart =
        std::clamp(form_.ScrollBarDMX->value(), 0, static_cast<int>(dmx::kChannels) - 12);
    for (int k = 0; k < 12; ++k) {
        const auto i = static_cast<std::size_t>(k);
        form_.Label_C[i]->setText(QString::number(FaderWindowStart + k + 1));
        form_.Label_D[i]->setText(
            LevelText(DmxOutputFrame[static_cast<std::size_t>(FaderWindowStart + k)]));
    }
}

void DmxPage::Edit_dmxuniChange() {
    const QString text = form_.Edit_dmxuni->text();
    const auto value = numericbox::ReadNumber(text);
    if (!value) {
        // Pasted text: the transmit keeps the last valid universe.
        form_.ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    if (*value > dmx::kMaxUniverse) {
        form_.Edit_dmxuni->setText(QString::number(dmx::kMaxUniverse)); // runs this again
        return;
    }
    dmxUniverseText_ = text;
    dmxUniverse_ = ClampUniverse(*value);
    form_.UpDowndmxuni->setPosition(*value);
}

void DmxPage::Edit_dmxuniClick() {
    form_.Edit_dmxuni->selectAll();
}

void DmxPage::UpDowndmxuniClick(UpDown::Button button) {
    const QString text = form_.Edit_dmxuni->text();
    const auto value = numericbox::ReadNumber(text);
    if (!value) {
        form_.ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    const std::int32_t next = numericbox::StepUniverse(
        *value, button == UpDown::Button::Next ? numericbox::Arrow::Up : numericbox::Arrow::Down);
    form_.Edit_dmxuni->setText(QString::number(next));
    form_.UpDowndmxuni->setPosition(next);
}

std::uint16_t DmxPage::DmxUniverse() {
    const QString text = form_.Edit_dmxuni->text();
    if (text != dmxUniverseText_) {
        dmxUniverseText_ = text;
        if (const auto value = numericbox::ReadNumber(text))
            dmxUniverse_ = ClampUniverse(*value);
    }
    return dmxUniverse_;
}

void DmxPage::SpeedButton11Click() {
    DmxOutputFrame.fill(0);
    for (std::size_t k = 0; k < 12; ++k) {
        form_.ScrollBar[k]->setValue(255);
        form_.Label_D[k]->setText(LevelText(0));
    }
    form_.ListView1->clear();
    SceneTable.Clear();
    FrameWritten();
}

void DmxPage::SendArtDmx() {
    artnet::ArtNetLink& link = form_.link();
    const std::uint16_t universe = DmxUniverse();
    const std::size_t length = artnet::BuildArtDmxLayout(
        link.Tx(), artnet::OpDmx, link.TakeSequence(), universe, DmxOutputFrame);
    if (SendMode == dmx::DmxSendMode::Unicast) {
        const std::vector<artnet::Ipv4> targets =
            dmx::UnicastTargets(form_.nodes().NodeTable(), universe);
        // One build, one sequence value: every node gets the same packet.
        for (const artnet::Ipv4& ip : targets)
            form_.SendArtNetPacket(QString::fromStdString(artnet::IpText(ip)), length);
        if (!targets.empty())
            return;
    }
    form_.SendArtNetPacket(form_.ComboBoxSend->currentText(), length);
}

// --- scenes and show file -------------------------------------------------------------------

void DmxPage::AppendSceneRow(const QString& caption, const dmx::Scene& scene) {
    auto* row = new QTreeWidgetItem(form_.ListView1);
    row->setText(0, caption);
    row->setText(1, QString::number(scene.fadeMs));
    row->setText(2, QString::number(scene.holdMs));
}

std::optional<std::uint32_t> DmxPage::ReadSceneTime(const QString& text) {
    const auto value = numericbox::ReadNumber(text);
    if (!value) {
        form_.ShowError(numericbox::ConversionErrorText(text));
        return std::nullopt;
    }
    // The show file keeps 16 bits per time: a longer one would come back cut without a word.
    if (*value > static_cast<std::int32_t>(dmx::kMaxSceneTimeMs)) {
        form_.ShowError(QStringLiteral("'%1' ms is too long: a scene time is at most %2 ms")
                            .arg(text)
                            .arg(dmx::kMaxSceneTimeMs));
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

void DmxPage::SpeedButton_AddClick() {
    // Both times first, so a bad box adds nothing.
    const auto fade = ReadSceneTime(form_.ComboBox_Fade->currentText());
    if (!fade)
        return;
    const auto hold = ReadSceneTime(form_.ComboBox_Hold->currentText());
    if (!hold)
        return;
    dmx::Scene scene;
    scene.levels = DmxOutputFrame;
    scene.fadeMs = static_cast<std::uint32_t>(*fade);
    scene.holdMs = static_cast<std::uint32_t>(*hold);
    if (!SceneTable.Append(scene)) {
        form_.Log(QStringLiteral("Scene list full (%1 scenes): the scene was not added")
                      .arg(dmx::SceneTable::kCapacity));
        return;
    }
    AppendSceneRow(SceneCaption(SceneTable.size()), scene);
}

void DmxPage::SpeedButton_DeleteClick() {
    if (!SceneTable.RemoveLast())
        return;
    delete form_.ListView1->takeTopLevelItem(form_.ListView1->topLevelItemCount() - 1);
}

void DmxPage::ListView1Click() {
    const QList<QTreeWidgetItem*> selected = form_.ListView1->selectedItems();
    const int row =
        selected.isEmpty() ? -1 : form_.ListView1->indexOfTopLevelItem(selected.first());
    SelectedScene = static_cast<std::uint8_t>(row);
    // With 256 rows "none" (255 in 8 bits) would name the last row.
    noSceneSelected_ = row < 0;
    if (noSceneSelected_ || SelectedScene >= SceneTable.size())
        return;
    form_.Log(QStringLiteral("No.") + QString::number(SelectedScene + 1));
    const dmx::Scene& scene = SceneTable.at(SelectedScene);
    DmxOutputFrame = scene.levels;
    RecallTimeTexts(scene);
    FrameWritten();
}

void DmxPage::RecallTimeTexts(const dmx::Scene& scene) {
    // Showing a scene's times is not an edit of them.
    settingTimeTexts_ = true;
    form_.ComboBox_Fade->setEditText(QString::number(scene.fadeMs));
    form_.ComboBox_Hold->setEditText(QString::number(scene.holdMs));
    settingTimeTexts_ = false;
}

void DmxPage::ComboBox_FadeChange() {
    TimeEdit(true);
}
void DmxPage::ComboBox_HoldChange() {
    TimeEdit(false);
}

void DmxPage::TimeEdit(bool fade) {
    if (settingTimeTexts_ || noSceneSelected_ || SelectedScene >= SceneTable.size())
        return;
    QComboBox* box = fade ? form_.ComboBox_Fade : form_.ComboBox_Hold;
    const auto value = ReadSceneTime(box->currentText());
    if (!value)
        return;
    dmx::Scene& scene = SceneTable.at(SelectedScene);
    (fade ? scene.fadeMs : scene.holdMs) = static_cast<std::uint32_t>(*value);
    RebuildSceneList();
}

void DmxPage::RebuildSceneList() {
    form_.ListView1->clear();
    const auto scenes = SceneTable.InUse();
    for (std::size_t i = 0; i < scenes.size(); ++i)
        AppendSceneRow(SceneCaption(i + 1), scenes[i]);
}

QString DmxPage::SceneCaption(std::size_t number) const {
    // One caption for every row, in the window's language.
    const QString prefix = form_.language().Text(QStringLiteral("SceneRow"), QStringLiteral("No."));
    // "Scene 1" in words written with spaces, "场景1" and "No.1" as they stand.
    const bool word =
        !prefix.isEmpty() && prefix.back().isLetter() && prefix.back().unicode() < 0x80;
    return prefix + (word ? QStringLiteral(" ") : QString()) + QString::number(number);
}

void DmxPage::RelabelScenes() {
    for (int i = 0; i < form_.ListView1->topLevelItemCount(); ++i)
        form_.ListView1->topLevelItem(i)->setText(0, SceneCaption(static_cast<std::size_t>(i) + 1));
}

void DmxPage::SpeedButton18Click() {
    if (SceneTable.size() == 0)
        return;
    ToggleCaption* runStop = ToggleCaption::Of(form_.SpeedButton18);
    runStop->Flip();
    Player.PlayerRunning = runStop->IsOn();
}

void DmxPage::ScenePlayerStep() {
    const dmx::PlayerStepResult step =
        dmx::ScenePlayerStep(Player, SceneTable.Entries(), SceneTable.size(), DmxOutputFrame);
    if (step.movedOn) {
        if (QTreeWidgetItem* row = form_.ListView1->topLevelItem(Player.CurrentScene))
            form_.ListView1->setCurrentItem(row); // a selection, not a click: recalls nothing
        form_.ListView1->setFocus();
        form_.Log(QStringLiteral("运行场景") + QString::number(Player.CurrentScene + 1));
    }
    if (step.refreshFaders)
        FrameWritten();
}

void DmxPage::TickJob() {
    if (Player.PlayerRunning)
        ScenePlayerStep();
    SendArtDmx();
}

void DmxPage::SpeedButton22Click() {
    if (SceneTable.size() == 0) {
        form_.Log(QStringLiteral("没配置参数"));
        return;
    }
    const std::vector<std::uint8_t> bytes = dmx::EncodeShow(SceneTable.InUse());
    // The old show stays in place until the new one is complete.
    std::string error;
    if (!dmx::ReplaceFileContents(
            QFileInfo(form_.DataFile(kShowFileName)).filesystemAbsoluteFilePath(), bytes, &error)) {
        form_.Log(QStringLiteral("Save failed: %1 (%2); the previous show file is unchanged")
                      .arg(kShowFileName, QString::fromStdString(error)));
        return;
    }
    form_.Log(QStringLiteral("Save:") +
              QString::number(SceneTable.size() * dmx::kShowLoggedBytesPerScene));
}

void DmxPage::LoadShowRecords(std::span<const std::uint8_t> file) {
    const std::size_t before = SceneTable.size();
    const dmx::ShowLoadResult result = dmx::DecodeShow(file, SceneTable);
    const auto scenes = SceneTable.InUse();
    for (std::size_t i = before; i < scenes.size(); ++i)
        AppendSceneRow(SceneCaption(i + 1), scenes[i]);
    if (result.dropped > 0)
        form_.Log(QStringLiteral("%1: %2 scenes beyond the first %3 were dropped")
                      .arg(kShowFileName)
                      .arg(result.dropped)
                      .arg(dmx::SceneTable::kCapacity));
}

// --- monitor and recording ------------------------------------------------------------------

void DmxPage::HandleArtDmx(const QString& fromIp) {
    if (form_.PageControl1->currentWidget() != form_.TabSheet4)
        return;
    const std::span<const std::uint8_t> datagram = form_.link().RxDatagram();
    const dmx::ArtDmxHeader header = dmx::ReadArtDmxHeader(datagram);
    if (header.opcode != artnet::OpDmx)
        return;
    const dmx::ArtDmxData data = dmx::CheckArtDmxData(datagram);
    if (data.problem) {
        form_.LogIgnored(fromIp, QLatin1String(data.problem));
        return;
    }

    if (RecordingFile.IsOpen()) {
        dmx::ApplyArtDmxLevels(datagram, data.channels, DmxOutputFrame);
        RecordPacket(header.sequence, header.universe);
        return;
    }
    if (header.universe != ViewUniverse())
        return;
    form_.LogBatched(QStringLiteral("Receive from IP") + fromIp + QStringLiteral(" OpDmx:") +
                     LevelText(header.sequence));
    dmx::ApplyArtDmxLevels(datagram, data.channels, DmxOutputFrame);
    ScheduleGridRefresh();
}

namespace {

// The sender's address as a number, read in one pass: it is read for every packet, and the
// text is the receive path's own, written from the number (QHostAddress's general parser
// costs ~100 ns). Anything else is left to that parser.
std::uint32_t SenderIpv4(const QString& text) {
    std::uint32_t ip = 0, part = 0;
    int digits = 0, dots = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9' && digits < 3) {
            part = part * 10 + (u - u'0');
            ++digits;
        } else if (u == u'.' && digits > 0 && dots < 3 && part <= 255) {
            ip = ip << 8 | part;
            part = 0;
            digits = 0;
            ++dots;
        } else {
            return QHostAddress(text).toIPv4Address();
        }
    }
    if (dots != 3 || digits == 0 || part > 255)
        return QHostAddress(text).toIPv4Address();
    return ip << 8 | part;
}

} // namespace

void DmxPage::CountSource(const QString& fromIp, std::int64_t nowNs) {
    const std::span<const std::uint8_t> datagram = form_.link().RxDatagram();
    const dmx::ArtDmxHeader header = dmx::ReadArtDmxHeader(datagram);
    if (header.opcode != artnet::OpDmx && header.opcode != artnet::OpNzs)
        return;
    const dmx::ArtDmxData data = dmx::CheckArtDmxData(datagram);
    if (data.problem)
        return; // the monitor says why, when it is shown
    const dmx::SourceTable::Recorded recorded =
        Sources.Record(header.universe, SenderIpv4(fromIp), header.sequence,
                       datagram.subspan(artnet::kDmxDataOffset, data.channels), nowNs);
    if (recorded.replacedSource)
        form_.Log(QStringLiteral("Universe %1 has more than %2 sources: %3, silent longest, is no "
                                 "longer counted")
                      .arg(header.universe)
                      .arg(dmx::SourceTable::kSourcesPerUniverse)
                      .arg(QHostAddress(recorded.replacedIpv4).toString()));
}

void DmxPage::ForgetSilentSources(std::int64_t nowNs) {
    if (nowNs - sourcesSweptNs_ < dmx::kSecondNs)
        return;
    sourcesSweptNs_ = nowNs;
    Sources.RemoveSilent(nowNs);
}

namespace {

constexpr std::int64_t kSourceListPeriodNs = dmx::kSecondNs / 4;

// The long name of the node at this address, when the node table knows it.
QString NodeNameAt(const artnet::NodeTable& nodes, std::uint32_t ipv4) {
    const artnet::Ipv4 ip{static_cast<std::uint8_t>(ipv4 >> 24),
                          static_cast<std::uint8_t>(ipv4 >> 16),
                          static_cast<std::uint8_t>(ipv4 >> 8), static_cast<std::uint8_t>(ipv4)};
    for (int index : nodes.UsingIp(ip))
        if (!nodes[index].longName.empty())
            return artnet::NodeNameText(nodes[index].longName);
    return {};
}

} // namespace

void DmxPage::RefreshSourceList(std::int64_t nowNs) {
    if (sourcesShownNs_ && nowNs - *sourcesShownNs_ < kSourceListPeriodNs)
        return;
    sourcesShownNs_ = nowNs;
    const std::uint16_t universe = ViewUniverse();
    const Language& language = form_.language();
    QTreeWidget* list = form_.ListViewSources;
    int row = 0;
    if (const dmx::SourceTable::Sources* sources = Sources.SourcesOf(universe)) {
        for (const dmx::Source& s : *sources) {
            if (!s.used)
                continue;
            QTreeWidgetItem* item = list->topLevelItem(row);
            if (!item)
                item = new QTreeWidgetItem(list);
            ++row;
            const double age = static_cast<double>(nowNs - s.lastNs) / dmx::kSecondNs;
            const QString ageText = QString::number(std::max(0.0, age), 'f', 1);
            item->setText(0, QHostAddress(s.ipv4).toString());
            item->setText(1, NodeNameAt(form_.nodes().NodeTable(), s.ipv4));
            item->setText(2, QString::number(s.Rate(nowNs)));
            item->setText(
                3, s.Gone(nowNs)
                       ? language.Text(QStringLiteral("SourceGone"), QStringLiteral("gone (%1 s)"))
                             .arg(ageText)
                       : language.Text(QStringLiteral("SourceAge"), QStringLiteral("%1 s ago"))
                             .arg(ageText));
            item->setText(4, QString::number(s.sequenceErrors));
            item->setText(5, QString::number(s.Changes(nowNs)));
            item->setDisabled(s.Gone(nowNs));
        }
    }
    while (list->topLevelItemCount() > row)
        delete list->takeTopLevelItem(row);
    const int sending = Sources.ActiveSources(universe, nowNs);
    form_.LabelSourceWarning->setText(
        sending < 2 ? QString()
                    : language
                          .Text(QStringLiteral("SourcesConflict"),
                                QStringLiteral("%1 sources send universe %2: merging or a "
                                               "conflict"))
                          .arg(sending)
                          .arg(universe));
    RefreshUniverseList(nowNs);
}

void DmxPage::RefreshUniverseList(std::int64_t nowNs) {
    QTreeWidgetItem* all = form_.ListViewUniverses->topLevelItem(0);
    int row = 0;
    for (int u = 0; u < dmx::SourceTable::kUniverses; ++u) {
        const dmx::SourceTable::Sources* sources = Sources.SourcesOf(static_cast<std::uint16_t>(u));
        if (!sources)
            continue;
        int count = 0;
        std::uint32_t rate = 0;
        for (const dmx::Source& s : *sources)
            if (s.used && !s.Gone(nowNs)) {
                ++count;
                rate += s.Rate(nowNs);
            }
        if (count == 0)
            continue;
        ++row;
        if (!all->isExpanded())
            continue; // counted only: rows are filled while shown
        QTreeWidgetItem* item = all->child(row - 1);
        if (!item)
            item = new QTreeWidgetItem(all);
        item->setText(0, QString::number(u));
        item->setText(1, QString::number(rate));
        item->setText(2, QString::number(count));
    }
    // Collapsed, the rows are left as they are, with one to expand while there are universes.
    const int kept = all->isExpanded() ? row : std::min(row, std::max(1, all->childCount()));
    while (all->childCount() > kept)
        delete all->takeChild(kept);
    while (all->childCount() < kept)
        new QTreeWidgetItem(all); // filled at the next refresh
    all->setText(
        0, form_.language()
               .Text(QStringLiteral("UniversesSeen"), QStringLiteral("Every universe seen (%1)"))
               .arg(row));
}

void DmxPage::ListViewUniversesClick(QTreeWidgetItem* item) {
    if (!item || !item->parent())
        return;
    bool ok = false;
    const int universe = item->text(0).toInt(&ok);
    if (ok)
        form_.Edit_viewuni->setText(QString::number(universe));
}

void DmxPage::ScheduleGridRefresh() {
    // The window's tick refreshes the grid every 40 ms (below any screen's refresh rate); this
    // timer only serves when no tick runs.
    if (!gridRefresh_->isActive())
        gridRefresh_->start(kGridRefreshFallbackMs);
}

void DmxPage::FlushScreen() {
    if (!gridRefresh_->isActive())
        return;
    gridRefresh_->stop();
    FrameWritten(); // faders on screen follow the received levels as the grid does
    UpdateScreen();
}

void DmxPage::RecordPacket(std::uint8_t sequence, std::uint16_t universe) {
    std::array<std::uint8_t, dmx::kRecordingRecordSize> record{};
    dmx::WriteRecordingRecord(record, sequence, universe, DmxOutputFrame);
    std::string error;
    if (!RecordingFile.Append(record, &error)) {
        form_.Log(QStringLiteral("Recording stopped: %1 could not be written (%2); %3 packets "
                                 "kept")
                      .arg(kRecordingFileName, QString::fromStdString(error))
                      .arg(RecordingFile.RecordCount()));
        ToggleCaption::Of(form_.SpeedButton23)->Set(false);
        return;
    }
    if (sequence == 255)
        form_.Log(kRecordingLine);
}

void DmxPage::UpdateScreen() {
    QTableWidget* grid = form_.StringGrid;
    // Cell texts change quietly; then one repaint of the cells that changed, row by row,
    // instead of one change notice per cell (up to 512 per refresh).
    const QAbstractItemModel* model = grid->model();
    QRegion changed;
    {
        const QSignalBlocker quiet(grid->model());
        for (int r = 1; r <= 32; ++r) {
            int left = 17, right = 0;
            for (int c = 1; c <= 16; ++c) {
                const auto i = static_cast<std::size_t>(16 * (r - 1) + c - 1);
                const std::uint8_t level = DmxOutputFrame[i];
                if (shownLevels_[i] == level)
                    continue;
                if (QTableWidgetItem* cell = grid->item(r, c))
                    cell->setText(LevelText(level));
                else
                    grid->setItem(r, c, new QTableWidgetItem(LevelText(level)));
                shownLevels_[i] = level;
                left = std::min(left, c);
                right = std::max(right, c);
            }
            if (right > 0)
                changed += grid->visualRect(model->index(r, left)) |
                           grid->visualRect(model->index(r, right));
        }
    }
    if (!changed.isEmpty())
        grid->viewport()->update(changed);
}

void DmxPage::Edit_viewuniChange() {
    const QString text = form_.Edit_viewuni->text();
    const auto value = numericbox::ReadNumber(text);
    if (!value) {
        // Pasted text: the monitor keeps the last valid universe.
        form_.ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    if (*value > dmx::kMaxUniverse) {
        form_.Edit_viewuni->setText(QString::number(dmx::kMaxUniverse)); // runs this again
        return;
    }
    viewUniverseText_ = text;
    viewUniverse_ = ClampUniverse(*value);
}

void DmxPage::Edit_viewuniClick() {
    form_.Edit_viewuni->selectAll();
}

void DmxPage::UpDownviewuniClick(UpDown::Button button) {
    const QString text = form_.Edit_viewuni->text();
    const auto value = numericbox::ReadNumber(text);
    if (!value) {
        form_.ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    const std::int32_t next = numericbox::StepUniverse(
        *value, button == UpDown::Button::Next ? numericbox::Arrow::Up : numericbox::Arrow::Down);
    form_.Edit_viewuni->setText(QString::number(next));
    form_.UpDownviewuni->setPosition(next);
}

std::uint16_t DmxPage::ViewUniverse() {
    const QString text = form_.Edit_viewuni->text();
    if (text != viewUniverseText_) {
        viewUniverseText_ = text;
        if (const auto value = numericbox::ReadNumber(text))
            viewUniverse_ = ClampUniverse(*value);
    }
    return viewUniverse_;
}

void DmxPage::SpeedButton23Click() {
    ToggleCaption* record = ToggleCaption::Of(form_.SpeedButton23);
    if (!record->IsOn()) {
        std::string error;
        const QString path = form_.DataFile(kRecordingFileName);
        if (!RecordingFile.Open(QFileInfo(path).filesystemAbsoluteFilePath(), &error)) {
            form_.Log(QStringLiteral("Recording not started: %1 could not be created (%2)")
                          .arg(kRecordingFileName, QString::fromStdString(error)));
            return;
        }
        record->Set(true);
        form_.Log(kRecordingLine);
        return;
    }
    record->Set(false);
    if (!RecordingFile.IsOpen())
        return; // another caption, or a recording that already stopped on a write failure
    RecordingFile.Close();
    form_.Log(QStringLiteral("录制文件已保存 fernwave.dmx") + QStringLiteral("1"));
}
