#include "dmx/SceneList.h"

#include "dmx/OutputFaders.h"
#include "dmx/ShowFile.h"
#include "ui/GuardedSlot.h"
#include "ui/NumericBox.h"
#include "ui/PageHost.h"
#include "ui/ToggleCaption.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace {

const QString kShowFileName = QStringLiteral("fernwave.show");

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

} // namespace

SceneList::SceneList(PageHost& host, const DmxPageControls& controls, dmx::DmxFrame& frame,
                     OutputFaders& faders)
    : host_(host), controls_(controls), frame_(frame), faders_(faders) {
    const auto click = [this](QPushButton* button, void (SceneList::*handler)()) {
        QObject::connect(button, &QPushButton::clicked, button,
                         Guarded(host_, [this, handler] { (this->*handler)(); }));
    };
    click(controls_.SpeedButton_Add, &SceneList::SpeedButton_AddClick);
    click(controls_.SpeedButton_Delete, &SceneList::SpeedButton_DeleteClick);
    click(controls_.SpeedButton18, &SceneList::SpeedButton18Click);
    click(controls_.SpeedButton22, &SceneList::SpeedButton22Click);
    QObject::connect(controls_.ComboBox_Fade, &QComboBox::editTextChanged, controls_.ComboBox_Fade,
                     [this] { ComboBox_FadeChange(); });
    QObject::connect(controls_.ComboBox_Hold, &QComboBox::editTextChanged, controls_.ComboBox_Hold,
                     [this] { ComboBox_HoldChange(); });
    // Selection moves on press, so at release the clicked row is the selected one.
    new EventHook(controls_.ListView1->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonRelease)
            ListView1Click();
        return false;
    });
    // Key-down sees the row selected before the key acts, key-up the row after it.
    new EventHook(controls_.ListView1, [this](QEvent* event) {
        if (event->type() == QEvent::KeyPress)
            ListView1KeyDown();
        else if (event->type() == QEvent::KeyRelease)
            ListView1KeyUp();
        return false;
    });
}

void SceneList::AppendSceneRow(const QString& caption, const dmx::Scene& scene) {
    auto* row = new QTreeWidgetItem(controls_.ListView1);
    row->setText(0, caption);
    row->setText(1, QString::number(scene.fadeMs));
    row->setText(2, QString::number(scene.holdMs));
}

std::optional<std::uint32_t> SceneList::ReadSceneTime(const QString& text) {
    const auto value = numericbox::ReadNumber(text);
    if (!value) {
        host_.ShowError(numericbox::ConversionErrorText(text));
        return std::nullopt;
    }
    // The show file keeps 16 bits per time: a longer one would come back cut without a word.
    if (*value > static_cast<std::int32_t>(dmx::kMaxSceneTimeMs)) {
        host_.ShowError(QStringLiteral("'%1' ms is too long: a scene time is at most %2 ms")
                            .arg(text)
                            .arg(dmx::kMaxSceneTimeMs));
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

void SceneList::SpeedButton_AddClick() {
    // Both times first, so a bad box adds nothing.
    const auto fade = ReadSceneTime(controls_.ComboBox_Fade->currentText());
    if (!fade)
        return;
    const auto hold = ReadSceneTime(controls_.ComboBox_Hold->currentText());
    if (!hold)
        return;
    dmx::Scene scene;
    scene.levels = frame_;
    scene.fadeMs = static_cast<std::uint32_t>(*fade);
    scene.holdMs = static_cast<std::uint32_t>(*hold);
    if (!SceneTable.Append(scene)) {
        host_.Log(QStringLiteral("Scene list full (%1 scenes): the scene was not added")
                      .arg(dmx::SceneTable::kCapacity));
        return;
    }
    AppendSceneRow(SceneCaption(SceneTable.size()), scene);
}

void SceneList::SpeedButton_DeleteClick() {
    if (!SceneTable.RemoveLast())
        return;
    delete controls_.ListView1->takeTopLevelItem(controls_.ListView1->topLevelItemCount() - 1);
}

void SceneList::ListView1Click() {
    const QList<QTreeWidgetItem*> selected = controls_.ListView1->selectedItems();
    const int row =
        selected.isEmpty() ? -1 : controls_.ListView1->indexOfTopLevelItem(selected.first());
    SelectedScene = static_cast<std::uint8_t>(row);
    // With 256 rows "none" (255 in 8 bits) would name the last row.
    noSceneSelected_ = row < 0;
    if (noSceneSelected_ || SelectedScene >= SceneTable.size())
        return;
    host_.Log(QStringLiteral("No.") + QString::number(SelectedScene + 1));
    const dmx::Scene& scene = SceneTable.at(SelectedScene);
    frame_ = scene.levels;
    RecallTimeTexts(scene);
    faders_.FrameWritten();
}

void SceneList::RecallTimeTexts(const dmx::Scene& scene) {
    // Showing a scene's times is not an edit of them.
    settingTimeTexts_ = true;
    controls_.ComboBox_Fade->setEditText(QString::number(scene.fadeMs));
    controls_.ComboBox_Hold->setEditText(QString::number(scene.holdMs));
    settingTimeTexts_ = false;
}

void SceneList::ComboBox_FadeChange() {
    TimeEdit(true);
}
void SceneList::ComboBox_HoldChange() {
    TimeEdit(false);
}

void SceneList::TimeEdit(bool fade) {
    if (settingTimeTexts_ || noSceneSelected_ || SelectedScene >= SceneTable.size())
        return;
    QComboBox* box = fade ? controls_.ComboBox_Fade : controls_.ComboBox_Hold;
    const auto value = ReadSceneTime(box->currentText());
    if (!value)
        return;
    dmx::Scene& scene = SceneTable.at(SelectedScene);
    (fade ? scene.fadeMs : scene.holdMs) = static_cast<std::uint32_t>(*value);
    RebuildSceneList();
}

void SceneList::Clear() {
    controls_.ListView1->clear();
    SceneTable.Clear();
}

void SceneList::RebuildSceneList() {
    controls_.ListView1->clear();
    const auto scenes = SceneTable.InUse();
    for (std::size_t i = 0; i < scenes.size(); ++i)
        AppendSceneRow(SceneCaption(i + 1), scenes[i]);
}

QString SceneList::SceneCaption(std::size_t number) const {
    // One caption for every row, in the window's language.
    const QString prefix = host_.Text(QStringLiteral("SceneRow"), QStringLiteral("No."));
    // "Scene 1" in words written with spaces, "场景1" and "No.1" as they stand.
    const bool word =
        !prefix.isEmpty() && prefix.back().isLetter() && prefix.back().unicode() < 0x80;
    return prefix + (word ? QStringLiteral(" ") : QString()) + QString::number(number);
}

void SceneList::RelabelScenes() {
    for (int i = 0; i < controls_.ListView1->topLevelItemCount(); ++i)
        controls_.ListView1->topLevelItem(i)->setText(
            0, SceneCaption(static_cast<std::size_t>(i) + 1));
}

void SceneList::SpeedButton18Click() {
    if (SceneTable.size() == 0)
        return;
    ToggleCaption* runStop = ToggleCaption::Of(controls_.SpeedButton18);
    runStop->Flip();
    Player.PlayerRunning = runStop->IsOn();
}

void SceneList::ScenePlayerStep() {
    const dmx::PlayerStepResult step =
        dmx::ScenePlayerStep(Player, SceneTable.Entries(), SceneTable.size(), frame_);
    if (step.movedOn) {
        if (QTreeWidgetItem* row = controls_.ListView1->topLevelItem(Player.CurrentScene))
            controls_.ListView1->setCurrentItem(row); // a selection, not a click: recalls nothing
        controls_.ListView1->setFocus();
        host_.Log(QStringLiteral("运行场景") + QString::number(Player.CurrentScene + 1));
    }
    if (step.refreshFaders)
        faders_.FrameWritten();
}

void SceneList::SpeedButton22Click() {
    if (SceneTable.size() == 0) {
        host_.Log(QStringLiteral("没配置参数"));
        return;
    }
    const std::vector<std::uint8_t> bytes = dmx::EncodeShow(SceneTable.InUse());
    // The old show stays in place until the new one is complete.
    std::string error;
    if (!dmx::ReplaceFileContents(
            QFileInfo(host_.DataFile(kShowFileName)).filesystemAbsoluteFilePath(), bytes, &error)) {
        host_.Log(QStringLiteral("Save failed: %1 (%2); the previous show file is unchanged")
                      .arg(kShowFileName, QString::fromStdString(error)));
        return;
    }
    host_.Log(QStringLiteral("Save:") +
              QString::number(SceneTable.size() * dmx::kShowLoggedBytesPerScene));
}

void SceneList::LoadShowRecords(std::span<const std::uint8_t> file) {
    const std::size_t before = SceneTable.size();
    const dmx::ShowLoadResult result = dmx::DecodeShow(file, SceneTable);
    const auto scenes = SceneTable.InUse();
    for (std::size_t i = before; i < scenes.size(); ++i)
        AppendSceneRow(SceneCaption(i + 1), scenes[i]);
    if (result.dropped > 0)
        host_.Log(QStringLiteral("%1: %2 scenes beyond the first %3 were dropped")
                      .arg(kShowFileName)
                      .arg(result.dropped)
                      .arg(dmx::SceneTable::kCapacity));
}
