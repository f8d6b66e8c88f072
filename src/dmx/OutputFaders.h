#pragma once
// The DMX page's 12 faders over a window of the output frame: a fader moved writes its level,
// and every write of the frame from elsewhere (clear, scenes, monitor, patch window) is shown
// back on the faders.

#include "dmx/DmxFrame.h"
#include "dmx/DmxPageControls.h"

#include <cstdint>
#include <functional>

class OutputFaders {
public:
    // Touches ScrollBar, Label_D, Label_C and ScrollBarDMX of the controls.
    // showOnPatchWindow: the open patch window's faders follow the frame.
    OutputFaders(const DmxPageControls& controls, dmx::DmxFrame& frame,
                 std::function<void()> showOnPatchWindow);

    std::int32_t FaderWindowStart = 0; // frame element of fader 1, 0..500

    void ScrollBarChange(int fader); // ScrollBar1Change .. ScrollBar12Change (fader 0..11)
    void ScrollBarDMXChange();       // also start-up step 8
    void RefreshFaders();            // faders and level labels follow the frame
    // After a write of the frame from elsewhere: every fader on screen shows the frame.
    void FrameWritten();
    void RenewFaderLabels(); // language step: numbers back into the fader labels
    void ShowAllAtZero();    // after a clear: faders down, labels 0

private:
    DmxPageControls controls_;
    dmx::DmxFrame& frame_;
    std::function<void()> showOnPatchWindow_;
    bool refreshing_ = false; // faders following the frame
};
