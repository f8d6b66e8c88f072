// The DMX page: faders, channel window, universe box, clear, and the ArtDmx of each tick.

#include "DmxFixture.h"

#include "ui/UpDown.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

namespace {

using dmxtest::DmxFixture;

class DmxOutputPage : public DmxFixture {
protected:
    QStringList Texts(const std::array<QLabel*, 12>& labels) {
        QStringList texts;
        for (QLabel* label : labels)
            texts << label->text();
        return texts;
    }
    QStringList Numbers(int first) {
        QStringList texts;
        for (int i = 0; i < 12; ++i)
            texts << QString::number(first + i);
        return texts;
    }
    // Runs one tick on the DMX page and returns the ArtDmx it sent.
    QByteArray Tick() {
        StartOutput();
        form->OnTick();
        auto sent = NextSent();
        EXPECT_TRUE(sent.has_value());
        return sent.value_or(QByteArray());
    }
};

TEST_F(DmxOutputPage, StartUpShowsChannelsOneToTwelveAtLevelZero) {
    EXPECT_EQ(Texts(form->Label_C), Numbers(1));
    EXPECT_EQ(Texts(form->Label_D), QStringList(12, QStringLiteral("0")));
    for (QScrollBar* fader : form->ScrollBar)
        EXPECT_EQ(fader->value(), 255);
    EXPECT_EQ(page().faders.FaderWindowStart, 0);
}

TEST_F(DmxOutputPage, FaderSetsItsChannelAndLabel) {
    const struct {
        int fader, position, level;
    } cases[] = {{0, 0, 255}, {0, 255, 0}, {11, 100, 155}, {5, 254, 1}};
    for (const auto& c : cases) {
        form->ScrollBar[static_cast<std::size_t>(c.fader)]->setValue(c.position);
        EXPECT_EQ(page().DmxOutputFrame[static_cast<std::size_t>(c.fader)], c.level);
        EXPECT_EQ(form->Label_D[static_cast<std::size_t>(c.fader)]->text(),
                  QString::number(c.level));
    }
}

TEST_F(DmxOutputPage, ChannelWindowMovesWithoutChangingLevels) {
    form->ScrollBar[0]->setValue(55); // channel 1 = 200
    form->ScrollBarDMX->setValue(500);
    EXPECT_EQ(Texts(form->Label_C), Numbers(501));
    EXPECT_EQ(form->ScrollBar[0]->value(), 255); // channel 501 is at 0
    form->ScrollBar[11]->setValue(0);
    EXPECT_EQ(page().DmxOutputFrame[511], 255);
    EXPECT_EQ(page().DmxOutputFrame[0], 200);

    form->ScrollBarDMX->setValue(0);
    EXPECT_EQ(form->ScrollBar[0]->value(), 55);
    EXPECT_EQ(form->Label_D[0]->text(), QStringLiteral("200"));
    EXPECT_EQ(page().DmxOutputFrame[511], 255);
}

TEST_F(DmxOutputPage, LanguageStepPutsNumbersBackIntoTheLabels) {
    form->ScrollBar[2]->setValue(0);
    form->Label_C[0]->setText(QStringLiteral("caption"));
    form->Label_D[2]->setText(QStringLiteral("caption"));
    page().faders.RenewFaderLabels();
    EXPECT_EQ(form->Label_C[0]->text(), QStringLiteral("1"));
    EXPECT_EQ(form->Label_D[2]->text(), QStringLiteral("255"));
}

TEST_F(DmxOutputPage, TickSendsTheFrameAsArtDmx) {
    form->ScrollBar[0]->setValue(0);
    page().DmxOutputFrame[511] = 0x7E;
    const QByteArray packet = Tick();
    ASSERT_EQ(packet.size(), 530);
    const std::pair<int, std::uint8_t> bytes[] = {
        {0, 'A'},    {7, 0},     // "Art-Net\0"
        {8, 0x00},   {9, 0x50},  // OpDmx, little-endian
        {10, 0},     {11, 14},   // protocol version
        {12, 1},                 // sequence: 1 first, 0 means sequencing off
        {13, 0},                 // physical
        {14, 0},     {15, 0},    // SubUni, Net
        {16, 0x02},  {17, 0x00}, // 512 data bytes
        {18, 255},               // channel 1
        {529, 0x7E},             // channel 512
    };
    for (const auto& [offset, value] : bytes)
        EXPECT_EQ(static_cast<std::uint8_t>(packet[offset]), value) << "offset " << offset;
    // An ArtDmx every tick, nothing changed or not.
    EXPECT_EQ(Tick().size(), 530);
}

TEST_F(DmxOutputPage, UniverseBoxGivesSubUniAndNet) {
    const struct {
        const char* text;
        std::uint8_t subUni, net;
        const char* shown;
    } cases[] = {{"0", 0x00, 0x00, "0"},         {"256", 0x00, 0x01, "256"},
                 {"32767", 0xFF, 0x7F, "32767"}, {"", 0x00, 0x00, ""},
                 {"99999", 0xFF, 0x7F, "32767"}, {"300", 44, 1, "300"}};
    for (const auto& c : cases) {
        form->Edit_dmxuni->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(form->Edit_dmxuni->text(), QString::fromLatin1(c.shown));
        const QByteArray packet = Tick();
        EXPECT_EQ(static_cast<std::uint8_t>(packet[14]), c.subUni) << c.text;
        EXPECT_EQ(static_cast<std::uint8_t>(packet[15]), c.net) << c.text;
    }
    EXPECT_EQ(form->UpDowndmxuni->position(), 300);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DmxOutputPage, UniverseBoxTakesOnlyDigitsFromTheKeyboard) {
    form->Edit_dmxuni->clear();
    QTest::keyClicks(form->Edit_dmxuni, QStringLiteral("1-2a.3"));
    EXPECT_EQ(form->Edit_dmxuni->text(), QStringLiteral("123"));
    QTest::keyClicks(form->Edit_dmxuni, QStringLiteral("456"));
    EXPECT_EQ(form->Edit_dmxuni->text(), QStringLiteral("32767"));
}

TEST_F(DmxOutputPage, SpinButtonStepsAndClamps) {
    form->UpDowndmxuni->press(UpDown::Button::Previous);
    EXPECT_EQ(form->Edit_dmxuni->text(), QStringLiteral("0"));
    form->UpDowndmxuni->press(UpDown::Button::Next);
    form->UpDowndmxuni->press(UpDown::Button::Next);
    EXPECT_EQ(form->Edit_dmxuni->text(), QStringLiteral("2"));
    EXPECT_EQ(form->UpDowndmxuni->position(), 2);
    form->Edit_dmxuni->setText(QStringLiteral("32767"));
    form->UpDowndmxuni->press(UpDown::Button::Next);
    EXPECT_EQ(form->Edit_dmxuni->text(), QStringLiteral("32767"));
}

TEST_F(DmxOutputPage, PastedTextKeepsTheLastValidUniverseAndTheTickRunning) {
    form->Edit_dmxuni->setText(QStringLiteral("258"));
    form->Edit_dmxuni->setText(QStringLiteral("12ab")); // pasted: the key filter never saw it
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("12ab")));
    for (int i = 0; i < 3; ++i) {
        const QByteArray packet = Tick();
        EXPECT_EQ(static_cast<std::uint8_t>(packet[14]), 2);
        EXPECT_EQ(static_cast<std::uint8_t>(packet[15]), 1);
    }
    form->UpDowndmxuni->press(UpDown::Button::Next); // the spin button cannot read it either
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(form->Edit_dmxuni->text(), QStringLiteral("12ab"));
}

TEST_F(DmxOutputPage, SequenceWrapsAfter255) {
    form->link().ArtDmxSequence = 254;
    EXPECT_EQ(static_cast<std::uint8_t>(Tick()[12]), 254);
    EXPECT_EQ(static_cast<std::uint8_t>(Tick()[12]), 255);
    EXPECT_EQ(static_cast<std::uint8_t>(Tick()[12]), 1) << "0 means sequencing off";
    EXPECT_EQ(form->link().ArtDmxSequence, 2);
}

TEST_F(DmxOutputPage, NothingIsSentFromOtherPages) {
    for (QWidget* tab : {form->TabSheet1, form->TabSheet4}) {
        ShowPage(tab);
        form->OnTick();
    }
    EXPECT_FALSE(receiver.waitForReadyRead(100));
    EXPECT_EQ(form->link().ArtDmxSequence, 1);
}

TEST_F(DmxOutputPage, ClearZeroesAllLevelsAndEmptiesTheSceneList) {
    page().DmxOutputFrame.fill(9);
    form->ScrollBar[3]->setValue(0);
    form->SpeedButton_Add->click();
    form->SpeedButton_Add->click();
    page().scenes.Player.CurrentScene = 1;
    page().scenes.Player.PlayerState = dmx::SceneHold;

    form->SpeedButton11->click();
    EXPECT_EQ(page().DmxOutputFrame, dmx::DmxFrame{});
    EXPECT_EQ(Texts(form->Label_D), QStringList(12, QStringLiteral("0")));
    for (QScrollBar* fader : form->ScrollBar)
        EXPECT_EQ(fader->value(), 255);
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(page().scenes.SceneTable.size(), 0u);
    EXPECT_EQ(page().scenes.Player.CurrentScene, 1); // the player keeps its place
    EXPECT_EQ(page().scenes.Player.PlayerState, dmx::SceneHold);
}

} // namespace
