#pragma once
// The DMX page's scene list: scenes taken from the output frame with a fade and a hold, recalled
// by a click, played in a loop by the tick, and kept in the show file.

#include "dmx/DmxFrame.h"
#include "dmx/DmxPageControls.h"
#include "dmx/ScenePlayer.h"
#include "dmx/SceneTable.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

class OutputFaders;
class PageHost;

class SceneList {
public:
    // Touches ListView1, the four scene buttons and the fade and hold boxes of the controls;
    // a scene recalled or played is written to frame and shown by faders.
    SceneList(PageHost& host, const DmxPageControls& controls, dmx::DmxFrame& frame,
              OutputFaders& faders);

    dmx::SceneTable SceneTable;
    dmx::ScenePlayer Player; // PlayerRunning, PlayerState, CurrentScene, ...
    std::uint8_t SelectedScene = 0;

    void SpeedButton_AddClick();
    void SpeedButton_DeleteClick();
    void ListView1Click();
    void ListView1KeyDown() { ListView1Click(); }
    void ListView1KeyUp() { ListView1Click(); }
    void ComboBox_FadeChange();
    void ComboBox_HoldChange();
    void SpeedButton18Click(); // Run / Stop
    void SpeedButton22Click(); // save the show file
    void Clear();              // the list empties (the DMX page's clear)
    void RebuildSceneList();
    void RelabelScenes(); // row captions in the window's language
    void ScenePlayerStep();
    void LoadShowRecords(std::span<const std::uint8_t> file); // start-up step 18

private:
    void AppendSceneRow(const QString& caption, const dmx::Scene& scene);
    QString SceneCaption(std::size_t number) const;
    void RecallTimeTexts(const dmx::Scene& scene);
    // A fade or hold box read as a time: a conversion error or a time longer than the show file
    // holds is shown by the error display and gives nothing.
    std::optional<std::uint32_t> ReadSceneTime(const QString& text);
    void TimeEdit(bool fade);

    PageHost& host_;
    DmxPageControls controls_;
    dmx::DmxFrame& frame_;
    OutputFaders& faders_;
    bool settingTimeTexts_ = false;
    bool noSceneSelected_ = false;
};
