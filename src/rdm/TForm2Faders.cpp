// The patch window's twelve faders on a sliding window of the output frame, and its universe.

#include "rdm/TForm2.h"

#include "dmx/DmxFrame.h"
#include "dmx/DmxPage.h"
#include "rdm/PatchLevels.h"
#include "ui/NumericBox.h"
#include "ui/ToggleCaption.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>

// Reads the window start from the bar, numbers the channel captions from 1 (start 100 gives 101 to
// 112) and reloads the faders from the frame.
void TForm2::RenewFaderLabels() {
    PatchFaderWindowStart = ScrollBarDMX->value();
    for (int k = 0; k < kFaders; ++k)
        Label_C[k]->setText(QString::number(PatchFaderWindowStart + k + 1));
    ShowFrame();
}

void TForm2::ShowFrame() {
    // Showing the frame is not a fader move: nothing is written or sent.
    const auto& frame = links_.dmx.DmxOutputFrame;
    for (int k = 0; k < kFaders; ++k) {
        // The start bar runs 0..500, so with twelve faders the highest frame index read here is
        // 511.
        const int level = frame[static_cast<std::size_t>(PatchFaderWindowStart + k)];
        // Bars are inverted: level L sets value kLevelMax - L, so full level is the top (value 0)
        // and level 0 the bottom; signals stay blocked only for this one setValue.
        const QSignalBlocker quiet(ScrollBar[k]);
        ScrollBar[k]->setValue(kLevelMax - level);
        Label_D[k]->setText(QString::number(level));
    }
}

// --- faders -------------------------------------------------------------------------------

void TForm2::ScrollBarDMXChange() {
    // Unlike RenewFaderLabels, the bars are set here with their signals live and the level
    // captions are left as they are.
    PatchFaderWindowStart = ScrollBarDMX->value();
    const auto& frame = links_.dmx.DmxOutputFrame;
    for (int k = 0; k < kFaders; ++k)
        Label_C[k]->setText(QString::number(PatchFaderWindowStart + k + 1));
    for (int k = 0; k < kFaders; ++k)
        ScrollBar[k]->setValue(kLevelMax -
                               frame[static_cast<std::size_t>(PatchFaderWindowStart + k)]);
}

void TForm2::ScrollBarChange(int fader) {
    // The bar value is turned back into a level and stored at the channel under this fader, then
    // the whole frame is sent.
    const int level = kLevelMax - ScrollBar[fader]->value();
    links_.dmx.DmxOutputFrame[static_cast<std::size_t>(PatchFaderWindowStart + fader)] =
        static_cast<std::uint8_t>(level);
    Label_D[fader]->setText(QString::number(level));
    links_.dmx.RefreshFaders();
    SendFrame();
}

void TForm2::SendFrame() {
    // A failed send is shown once, not for each fader of one button press.
    try {
        links_.dmx.SendArtDmx();
        // A success clears the flag, so the first failure after it is shown again.
        sendFailed_ = false;
    } catch (const std::exception& error) {
        if (!sendFailed_)
            ShowError(QString::fromStdString(error.what()));
        sendFailed_ = true;
    }
}

void TForm2::SpeedButtonclearClick() {
    patch::CleanUp(links_.dmx.DmxOutputFrame);
    for (int k = 0; k < kFaders; ++k) {
        // kLevelMax is the bottom of a bar, shown as level 0; this button sends nothing itself.
        ScrollBar[k]->setValue(kLevelMax);
        Label_D[k]->setText(QStringLiteral("0"));
    }
    links_.dmx.RefreshFaders();
}

void TForm2::SpeedButton1Click() {
    patch::FullHeight(links_.dmx.DmxOutputFrame);
    for (int k = 0; k < kFaders; ++k) {
        // Value 0 is the top of the bar, full level.
        ScrollBar[k]->setValue(0);
        Label_D[k]->setText(QStringLiteral("255"));
    }
    links_.dmx.RefreshFaders();
}

void TForm2::SpeedButton2Click() {
    // The state is kept apart from the caption, which the language file may change.
    ToggleCaption* oddEven = ToggleCaption::Of(SpeedButton2);
    // The toggle's state picks the pattern to ask for; the name returned sets the state for the
    // next press, and ScrollBarDMXChange then reloads the faders from the changed frame.
    const std::string_view next =
        patch::ToggleOddEven(links_.dmx.DmxOutputFrame, oddEven->IsOn() ? "Even" : "Odd");
    oddEven->Set(next == "Even");
    ScrollBarDMXChange();
    links_.dmx.RefreshFaders();
}

// --- universe -----------------------------------------------------------------------------

void TForm2::Edit_dmxuniChange() {
    const QString text = Edit_dmxuni->text();
    const std::optional<std::int32_t> value = numericbox::ReadNumber(text);
    // Tells a number too long to parse from text that is no number at all: a minus sign or any
    // other non-digit makes this false.
    const bool digitsOnly = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!value && !digitsOnly) {
        ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    // A run of digits too long for 32 bits is above the limit as well.
    if (!value || *value > dmx::kMaxUniverse) {
        Edit_dmxuni->setText(QString::number(dmx::kMaxUniverse)); // runs this again
        return;
    }
    // Negative values put both arrow controls at 0, while the main window is given the text as
    // typed.
    const int universe = std::max(*value, 0);
    UpDowndmxuni->setPosition(universe);
    links_.dmxUniverseArrows->setPosition(universe);
    links_.dmxUniverse->setText(text);
}

void TForm2::UpDowndmxuniClick(UpDown::Button button) {
    const QString text = Edit_dmxuni->text();
    const std::optional<std::int32_t> value = numericbox::ReadNumber(text);
    if (!value) {
        ShowError(numericbox::ConversionErrorText(text));
        return;
    }
    // Setting the text below runs Edit_dmxuniChange, which holds the limit and copies the text
    // across.
    const std::int32_t next = numericbox::StepUniverse(
        *value, button == UpDown::Button::Next ? numericbox::Arrow::Up : numericbox::Arrow::Down);
    Edit_dmxuni->setText(QString::number(next)); // mirrors into the main window
    UpDowndmxuni->setPosition(next);
    links_.dmxUniverseArrows->setPosition(next);
}
