// The patch window's faders, level buttons and universe box: each fader that moves sends the
// frame at once; the universe goes to the main window's DMX page.

#include "PatchWindowFixture.h"
#include "ui/UpDown.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace rdmtest {
namespace {

using PatchFaders = PatchWindow;

// Level of channel (1..512) in a sent ArtDmx.
int Level(const QByteArray& artDmx, int channel) {
    // An ArtDmx frame carries its 512 levels from byte 18 on, so channel 1 is at 17 + 1 = 18 and
    // channel 512 at 529, the last byte of a 530-byte frame.
    return static_cast<std::uint8_t>(artDmx.at(17 + channel));
}

// Faders are inverted: a scroll bar value v stands for level 255 - v. With the window at 100,
// fader 2 is channel 103 (frame index 102), and value 55 gives level 200.
TEST_F(PatchFaders, FaderSetsItsChannelAndSendsAtOnce) {
    Open({});
    // Takes what opening the window sent, so Sent(1) below sees only the frame that this fader
    // move causes.
    Sent();
    form2->ScrollBarDMX->setValue(100);
    EXPECT_EQ(form2->Label_C[0]->text(), QStringLiteral("101"));
    form2->ScrollBar[2]->setValue(55);
    EXPECT_EQ(form->dmx().DmxOutputFrame[102], 200);
    EXPECT_EQ(form2->Label_D[2]->text(), QStringLiteral("200"));
    const std::vector<QByteArray> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 530);
    EXPECT_EQ(Level(sent[0], 103), 200);
    // Moving the window changes no level; coming back shows it again.
    form2->ScrollBarDMX->setValue(0);
    // With the window at 0, fader 2 shows channel 3, which is still at level 0 (value 255), while
    // the frame keeps channel 103 at 200.
    EXPECT_EQ(form2->ScrollBar[2]->value(), 255);
    form2->ScrollBarDMX->setValue(100);
    EXPECT_EQ(form2->ScrollBar[2]->value(), 55);
    EXPECT_EQ(form->dmx().DmxOutputFrame[102], 200);
}

TEST_F(PatchFaders, OddEvenAlternatesAndTheFadersFollow) {
    Open({});
    Sent();
    // The caption names the pattern that the next press will apply: after this press writes the
    // odd channels full, it reads "Even".
    QTest::mouseClick(form2->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(form2->SpeedButton2->text(), QStringLiteral("Even"));
    const auto& frame = form->dmx().DmxOutputFrame;
    // Channels are 1-based and the frame is 0-based: odd channel 1 sits at index 0 and must be
    // 255, and even channel 2 at index 1 must be 0.
    for (int channel = 1; channel <= 512; ++channel)
        ASSERT_EQ(frame[static_cast<std::size_t>(channel - 1)], channel % 2 == 1 ? 255 : 0)
            << channel;
    EXPECT_EQ(form2->ScrollBar[0]->value(), 0);
    EXPECT_EQ(form2->ScrollBar[1]->value(), 255);
    EXPECT_EQ(form2->Label_D[0]->text(), QStringLiteral("255"));
    EXPECT_EQ(form2->Label_D[1]->text(), QStringLiteral("0"));
    // Six faders moved, six frames went out; the last carries the whole pattern.
    const std::vector<QByteArray> sent = Sent(6);
    // Only the six odd-channel faders (0, 2, ..., 10) change, from value 255 to 0; the even ones
    // already show level 0, so moving nothing, they send nothing.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(Level(sent.back(), 511), 255);
    EXPECT_EQ(Level(sent.back(), 512), 0);

    // A second press applies the even pattern and swaps each pair: channel 1 drops to 0 and
    // channel 2 rises to 255.
    QTest::mouseClick(form2->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(form2->SpeedButton2->text(), QStringLiteral("Odd"));
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[1], 255);
    EXPECT_EQ(form2->ScrollBar[0]->value(), 255);
}

TEST_F(PatchFaders, FullHeightAndCleanUpSetAllChannels) {
    Open({});
    Sent();
    // Full height writes 255 into all 512 channels; each of the 12 faders moves from 255 to 0, and
    // each move sends its own frame, hence 12.
    QTest::mouseClick(form2->SpeedButton1, Qt::LeftButton);
    for (std::uint8_t level : form->dmx().DmxOutputFrame)
        ASSERT_EQ(level, 255);
    for (int k = 0; k < TForm2::kFaders; ++k) {
        EXPECT_EQ(form2->ScrollBar[k]->value(), 0);
        EXPECT_EQ(form2->Label_D[k]->text(), QStringLiteral("255"));
    }
    EXPECT_EQ(Sent(12).size(), 12u);

    // Clean Up zeroes the frame and moves all 12 faders back to value 255, again with one frame
    // per fader.
    QTest::mouseClick(form2->SpeedButtonclear, Qt::LeftButton);
    for (std::uint8_t level : form->dmx().DmxOutputFrame)
        ASSERT_EQ(level, 0);
    for (int k = 0; k < TForm2::kFaders; ++k) {
        EXPECT_EQ(form2->ScrollBar[k]->value(), 255);
        EXPECT_EQ(form2->Label_D[k]->text(), QStringLiteral("0"));
    }
    const std::vector<QByteArray> sent = Sent(12);
    ASSERT_EQ(sent.size(), 12u);
    EXPECT_EQ(Level(sent.back(), 300), 0);
}

// The send address is replaced by a name that cannot resolve, so each of the 12 sends from one
// Full height press fails, yet errorDisplay receives only one message.
TEST_F(PatchFaders, FailedSendIsShownOnceForOnePress) {
    Open({});
    form->ComboBoxSend->setItemText(0, QStringLiteral("no.such.host.invalid"));
    QTest::mouseClick(form2->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(errors.size(), 1);
    for (QScrollBar* fader : form2->ScrollBar)
        EXPECT_EQ(fader->value(), 0); // every fader still followed
}

TEST_F(PatchFaders, SendFailureWhilePaintingIsShownAfterThePaint) {
    // The responder starts at index 300 (channel 301) with four channels; level 9 there should
    // appear on fader 0 as value 255 - 9 = 246.
    Open({{0x12AB000000C5, 300, 4}});
    form->dmx().DmxOutputFrame[300] = 9;
    form->ComboBoxSend->setItemText(0, QStringLiteral("no.such.host.invalid"));
    // Selecting repaints the map, which moves the fader window to channel 301.
    form2->ListView1->setCurrentItem(form2->ListView1->topLevelItem(0));
    EXPECT_EQ(form2->ScrollBar[0]->value(), 255 - 9);
    // The failure from the send made during the repaint is held back until the event loop runs, so
    // no error is shown while painting.
    EXPECT_TRUE(errors.isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(PatchFaders, UniverseIsClampedAndMirroredIntoTheDmxPage) {
    Open({});
    form2->Edit_dmxuni->clear();
    // The typed digits form a value above the 32767 maximum, which is clamped; the main window's
    // DMX page box and arrows follow it.
    QTest::keyClicks(form2->Edit_dmxuni, QStringLiteral("4x0000"));
    EXPECT_EQ(form2->Edit_dmxuni->text(), QStringLiteral("32767"));
    EXPECT_EQ(form2->UpDowndmxuni->position(), 32767);
    EXPECT_EQ(form->Edit_dmxuni->text(), QStringLiteral("32767"));
    EXPECT_EQ(form->UpDowndmxuni->position(), 32767);

    form2->Edit_dmxuni->setText(QStringLiteral("99999999999999"));
    EXPECT_EQ(form2->Edit_dmxuni->text(), QStringLiteral("32767"));

    // Next at the maximum stays at 32767; Previous from 257 gives 256, which is mirrored to the
    // DMX page.
    form2->UpDowndmxuni->press(UpDown::Button::Next);
    EXPECT_EQ(form2->Edit_dmxuni->text(), QStringLiteral("32767"));
    form2->Edit_dmxuni->setText(QStringLiteral("257"));
    form2->UpDowndmxuni->press(UpDown::Button::Previous);
    EXPECT_EQ(form2->Edit_dmxuni->text(), QStringLiteral("256"));
    EXPECT_EQ(form->Edit_dmxuni->text(), QStringLiteral("256"));
    EXPECT_EQ(form->UpDowndmxuni->position(), 256);
    EXPECT_TRUE(errors.isEmpty());

    // The frame goes out on that universe: SubUni 0, Net 1.
    Sent();
    form2->ScrollBar[0]->setValue(0);
    const std::vector<QByteArray> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    // Universe 256 is 0x0100: its low byte 0x00 goes in byte 14 (SubUni) and its high byte 0x01 in
    // byte 15 (Net).
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0][14]), 0x00);
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0][15]), 0x01);

    // Pasted text that is not a number is shown as an error and changes nothing.
    form2->Edit_dmxuni->setText(QStringLiteral("-5"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(form->Edit_dmxuni->text(), QStringLiteral("256"));
}

} // namespace
} // namespace rdmtest
