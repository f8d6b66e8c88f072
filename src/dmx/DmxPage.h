#pragma once
// The DMX console: the output page (faders, channel window, universe, transmit), the scene
// list with its player and show file, and the VIEW page's monitor and recorder.

#include "ui/UpDown.h"
#include "dmx/DmxDestinations.h"
#include "dmx/DmxFrame.h"
#include "dmx/RecordingFile.h"
#include "dmx/ScenePlayer.h"
#include "dmx/SceneTable.h"
#include "dmx/SourceTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

class QTimer;
class QTreeWidgetItem;
class TForm1;

class DmxPage {
public:
    explicit DmxPage(TForm1& form);

    // --- output page ------------------------------------------------------------------------
    // Written by the faders, clear, scenes, the patch window and the monitor; sent each tick.
    dmx::DmxFrame DmxOutputFrame{};
    std::int32_t FaderWindowStart = 0; // frame element of fader 1, 0..500

    void ScrollBarChange(int fader); // ScrollBar1Change .. ScrollBar12Change (fader 0..11)
    void ScrollBarDMXChange();       // also start-up step 8
    void RefreshFaders();            // faders and level labels follow DmxOutputFrame
    // After a write of DmxOutputFrame from elsewhere: every fader on screen shows the frame.
    void FrameWritten();
    void RenewFaderLabels(); // language step: numbers back into the fader labels
    void Edit_dmxuniChange();
    void Edit_dmxuniClick();
    void UpDowndmxuniClick(UpDown::Button button);
    void SpeedButton11Click(); // clear
    void SendArtDmx();         // one ArtDmx of DmxOutputFrame
    // "[DMX] Send" of config.cfg, read at start-up: broadcast (default) or unicast to the
    // nodes that output the universe.
    dmx::DmxSendMode SendMode = dmx::DmxSendMode::Broadcast;
    std::uint16_t DmxUniverse(); // the box's universe, or the last valid one

    // --- scenes and show file ---------------------------------------------------------------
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
    void RebuildSceneList();
    void RelabelScenes(); // row captions in the window's language
    void ScenePlayerStep();
    void LoadShowRecords(std::span<const std::uint8_t> file); // start-up step 18
    void TickJob(); // scene step when running, then one ArtDmx

    // --- monitor and recording --------------------------------------------------------------
    dmx::RecordingWriter RecordingFile; // recording exactly while open

    void HandleArtDmx(const QString& fromIp);
    // Who sends what: every ArtDmx and ArtNzs, on every page, counted for its universe.
    dmx::SourceTable Sources;
    void CountSource(const QString& fromIp, std::int64_t nowNs);
    void ForgetSilentSources(std::int64_t nowNs); // at most once a second (from the tick)
    // The list of the watched universe's sources and the warning when several send at once;
    // at most 4 times a second (from the tick).
    void RefreshSourceList(std::int64_t nowNs);
    void ListViewUniversesClick(QTreeWidgetItem* item); // a universe row: VIEW watches it
    void UpdateScreen();                                // grid cells from DmxOutputFrame
    void FlushScreen();                                 // a grid refresh that is due, now
    void Edit_viewuniChange();
    void Edit_viewuniClick();
    void UpDownviewuniClick(UpDown::Button button);
    void SpeedButton23Click();    // record / stop
    std::uint16_t ViewUniverse(); // the box's universe, or the last valid one

private:
    void AppendSceneRow(const QString& caption, const dmx::Scene& scene);
    QString SceneCaption(std::size_t number) const;
    void ShowOnPatchWindow(); // the open patch window's faders follow the frame
    void RecallTimeTexts(const dmx::Scene& scene);
    // A fade or hold box read as a time: a conversion error or a time longer than the show file
    // holds is shown by the error display and gives nothing.
    std::optional<std::uint32_t> ReadSceneTime(const QString& text);
    void TimeEdit(bool fade);
    void RecordPacket(std::uint8_t sequence, std::uint16_t universe);

    void ScheduleGridRefresh();
    void RefreshUniverseList(std::int64_t nowNs);

    TForm1& form_;
    QTimer* gridRefresh_;
    bool settingTimeTexts_ = false;
    bool refreshing_ = false; // faders following the frame
    bool noSceneSelected_ = false;
    QString dmxUniverseText_ = QStringLiteral("0");
    std::uint16_t dmxUniverse_ = 0;
    std::int64_t sourcesSweptNs_ = 0;
    std::optional<std::int64_t> sourcesShownNs_; // last refresh of the source list
    QString viewUniverseText_ = QStringLiteral("0");
    std::uint16_t viewUniverse_ = 0;
    std::array<std::int16_t, dmx::kChannels> shownLevels_; // grid cell texts; -1: unknown
};
