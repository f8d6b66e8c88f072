// The scene list: add, delete, recall, time edits, Run/Stop, the player on the tick, and the
// show file's save and start-up load.

#include "DmxFixture.h"

#include "dmx/ShowFile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTest>
#include <QTreeWidget>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using dmxtest::DmxFixture;

class Scenes : public DmxFixture {
protected:
    // Stores the frame with channel 1 at `level` as a new scene.
    void AddScene(std::uint8_t level, const QString& fade = QStringLiteral("1000"),
                  const QString& hold = QStringLiteral("1000")) {
        page().DmxOutputFrame.fill(0);
        page().DmxOutputFrame[0] = level;
        {
            // Filling the boxes for Add; typing there would also edit the selected scene.
            const QSignalBlocker fadeBlocker(form->ComboBox_Fade);
            const QSignalBlocker holdBlocker(form->ComboBox_Hold);
            form->ComboBox_Fade->setEditText(fade);
            form->ComboBox_Hold->setEditText(hold);
        }
        form->SpeedButton_Add->click();
    }
    QStringList Row(int i) {
        QTreeWidgetItem* item = form->ListView1->topLevelItem(i);
        if (!item)
            return {};
        return {item->text(0), item->text(1), item->text(2)};
    }
    void ClickRow(int row) {
        StartOutput();
        QTreeWidget* list = form->ListView1;
        QTreeWidgetItem* item = list->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    }
    QByteArray ShowFileBytes() {
        QFile file(form->DataFile(QStringLiteral("fernwave.show")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteShowFile(const QByteArray& bytes) {
        QFile file(dir.filePath(QStringLiteral("fernwave.show")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(Scenes, AddStoresTheFrameAndTheTimes) {
    AddScene(10, QStringLiteral("100"), QStringLiteral("2000"));
    AddScene(20, QStringLiteral(""), QStringLiteral("0500"));
    EXPECT_EQ(Row(0), (QStringList{"No.1", "100", "2000"}));
    EXPECT_EQ(Row(1), (QStringList{"No.2", "0", "500"}));
    ASSERT_EQ(page().scenes.SceneTable.size(), 2u);
    EXPECT_EQ(page().scenes.SceneTable.at(1).levels[0], 20);
    EXPECT_EQ(page().scenes.SceneTable.at(1).holdMs, 500u);
}

TEST_F(Scenes, AddWithABadTimeAddsNothing) {
    // The show file keeps 16 bits per time: a longer one is refused, not cut.
    for (const auto& [fade, hold] : {std::pair{"1x", "100"}, std::pair{"100", "-5"},
                                     std::pair{"65536", "100"}, std::pair{"100", "4294967296"}}) {
        AddScene(1, QString::fromLatin1(fade), QString::fromLatin1(hold));
        EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
        EXPECT_EQ(page().scenes.SceneTable.size(), 0u);
    }
    EXPECT_EQ(errors.size(), 4);
    EXPECT_TRUE(errors[2].contains(QStringLiteral("65535"))) << errors[2].toStdString();
    AddScene(1, QStringLiteral("65535"), QStringLiteral("65535"));
    EXPECT_EQ(page().scenes.SceneTable.size(), 1u);
}

TEST_F(Scenes, ATimeEditAboveWhatTheShowFileHoldsChangesNothing) {
    AddScene(1);
    ClickRow(0);
    form->ComboBox_Hold->setEditText(QStringLiteral("70000"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(page().scenes.SceneTable.at(0).holdMs, 1000u);
    form->SpeedButton22->click();
    EXPECT_EQ(dmx::kShowRecordSize, static_cast<std::size_t>(ShowFileBytes().size()));
    EXPECT_EQ(static_cast<std::uint8_t>(ShowFileBytes()[4]) * 256 +
                  static_cast<std::uint8_t>(ShowFileBytes()[5]),
              1000);
}

TEST_F(Scenes, TheTableHolds256ScenesAndRefusesMore) {
    for (int i = 0; i < 256; ++i)
        AddScene(static_cast<std::uint8_t>(i));
    AddScene(99);
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 256);
    EXPECT_EQ(page().scenes.SceneTable.size(), 256u);
    EXPECT_EQ(page().scenes.SceneTable.at(255).levels[0], 255);
    ASSERT_FALSE(NewLog().isEmpty());
    EXPECT_TRUE(LastLog().contains(QStringLiteral("256")));
    // All 256 rows play.
    form->SpeedButton18->click();
    StartOutput();
    page().DmxOutputFrame.fill(3);
    for (int i = 0; i < 5; ++i)
        form->OnTick();
    EXPECT_NE(page().DmxOutputFrame[0], 3) << "the fade out of scene 1 is on the output";
    EXPECT_EQ(page().scenes.Player.CurrentScene, 0);
}

TEST_F(Scenes, DeleteRemovesTheLastRowWhateverIsSelected) {
    AddScene(1);
    AddScene(2);
    AddScene(3);
    ClickRow(0);
    form->SpeedButton_Delete->click();
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(Row(1)[0], QStringLiteral("No.2"));
    form->SpeedButton_Delete->click();
    form->SpeedButton_Delete->click();
    form->SpeedButton_Delete->click(); // on an empty list: nothing
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
    AddScene(4);
    EXPECT_EQ(Row(0)[0], QStringLiteral("No.1"));
}

TEST_F(Scenes, RecallCopiesTheSceneIntoFrameFadersAndTimeBoxes) {
    AddScene(10, QStringLiteral("100"), QStringLiteral("200"));
    AddScene(250, QStringLiteral("300"), QStringLiteral("400"));
    page().DmxOutputFrame.fill(0);
    ClickRow(1);
    EXPECT_EQ(LastLog(), QStringLiteral("No.2"));
    EXPECT_EQ(page().DmxOutputFrame[0], 250);
    EXPECT_EQ(form->ScrollBar[0]->value(), 5);
    EXPECT_EQ(form->Label_D[0]->text(), QStringLiteral("250"));
    EXPECT_EQ(form->ComboBox_Fade->currentText(), QStringLiteral("300"));
    EXPECT_EQ(form->ComboBox_Hold->currentText(), QStringLiteral("400"));
    // Showing the times is not an edit: the captions stay "No.".
    EXPECT_EQ(Row(1), (QStringList{"No.2", "300", "400"}));
    EXPECT_EQ(page().scenes.SelectedScene, 1);
}

TEST_F(Scenes, KeysRecallBeforeAndAfterTheyMoveTheSelection) {
    AddScene(10);
    AddScene(20);
    ClickRow(0);
    form->ListView1->setFocus();
    QTest::keyClick(form->ListView1, Qt::Key_Down);
    const QStringList log = NewLog();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"No.1", "No.1", "No.2"}));
    EXPECT_EQ(page().DmxOutputFrame[0], 20);
}

TEST_F(Scenes, TimeEditChangesTheSelectedSceneAndRebuildsTheList) {
    AddScene(1, QStringLiteral("100"), QStringLiteral("100"));
    AddScene(2, QStringLiteral("100"), QStringLiteral("100"));
    ClickRow(1);
    form->ComboBox_Fade->setEditText(QStringLiteral("2500"));
    form->ComboBox_Hold->setCurrentIndex(7); // "10000", picked from the list
    EXPECT_EQ(page().scenes.SceneTable.at(1).fadeMs, 2500u);
    EXPECT_EQ(page().scenes.SceneTable.at(1).holdMs, 10000u);
    // Rebuilt rows are captioned as added ones: one caption per language.
    EXPECT_EQ(Row(0), (QStringList{"No.1", "100", "100"}));
    EXPECT_EQ(Row(1), (QStringList{"No.2", "2500", "10000"}));
    EXPECT_TRUE(form->ListView1->selectedItems().isEmpty());
    AddScene(3, QStringLiteral("5"), QStringLiteral("6"));
    EXPECT_EQ(Row(2)[0], QStringLiteral("No.3"));
    // A bad time shows the error and changes nothing.
    ClickRow(0);
    form->ComboBox_Fade->setEditText(QStringLiteral("abc"));
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_EQ(page().scenes.SceneTable.at(0).fadeMs, 100u);
}

TEST_F(Scenes, TimeEditsBeforeAnyClickGoToSceneOne) {
    AddScene(1, QStringLiteral("100"), QStringLiteral("100"));
    form->ComboBox_Hold->setEditText(QStringLiteral("700"));
    EXPECT_EQ(page().scenes.SceneTable.at(0).holdMs, 700u);
}

TEST_F(Scenes, ClickWithoutASelectedRowRecallsNothingAndDisablesTimeEdits) {
    for (int i = 0; i < 256; ++i) // with 256 rows "none" must not mean the last row
        AddScene(static_cast<std::uint8_t>(i), QStringLiteral("100"), QStringLiteral("100"));
    ClickRow(3);
    page().DmxOutputFrame.fill(7);
    const qsizetype before = LogLines().size();
    form->ListView1->clearSelection();
    page().scenes.ListView1Click();
    EXPECT_EQ(page().scenes.SelectedScene, 255);
    EXPECT_EQ(LogLines().size(), before);
    EXPECT_EQ(page().DmxOutputFrame[0], 7);
    form->ComboBox_Fade->setEditText(QStringLiteral("900"));
    EXPECT_EQ(page().scenes.SceneTable.at(255).fadeMs, 100u);
}

TEST_F(Scenes, RunStopTogglesOnlyWithScenes) {
    form->SpeedButton18->click();
    EXPECT_EQ(form->SpeedButton18->text(), QStringLiteral("Run"));
    EXPECT_FALSE(page().scenes.Player.PlayerRunning);
    AddScene(1);
    form->SpeedButton18->click();
    EXPECT_EQ(form->SpeedButton18->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(page().scenes.Player.PlayerRunning);
    form->SpeedButton18->click();
    EXPECT_FALSE(page().scenes.Player.PlayerRunning);
    EXPECT_EQ(form->SpeedButton18->text(), QStringLiteral("Run"));
}

TEST_F(Scenes, PlayerRunsOnTheDmxPageTickAndEachArtDmxCarriesItsStep) {
    AddScene(255, QStringLiteral("100"), QStringLiteral("0"));
    AddScene(0, QStringLiteral("100"), QStringLiteral("0"));
    form->SpeedButton18->click();
    StartOutput();
    std::vector<int> sent;
    for (int i = 0; i < 5; ++i) {
        form->OnTick();
        const auto packet = NextSent();
        ASSERT_TRUE(packet);
        sent.push_back(static_cast<std::uint8_t>((*packet)[18]));
    }
    EXPECT_EQ(sent, (std::vector<int>{255, 153, 51, 0, 0}));
    EXPECT_EQ(LastLog(), QStringLiteral("运行场景2"));
    EXPECT_EQ(form->ListView1->currentItem(), form->ListView1->topLevelItem(1));
    EXPECT_EQ(form->ScrollBar[0]->value(), 255); // faders follow every second step
    // A selection by the player is not a click: no recall line.
    EXPECT_FALSE(NewLog().contains(QStringLiteral("No.2")));

    form->OnTick(); // the first fade step out of scene 2
    EXPECT_EQ(page().scenes.Player.FadeTicks, 1u);

    // Frozen on another page.
    ShowPage(form->TabSheet4);
    form->OnTick();
    EXPECT_EQ(page().scenes.Player.FadeTicks, 1u);

    // Stop, then Run: it resumes where it was.
    form->SpeedButton18->click();
    StartOutput();
    form->OnTick();
    EXPECT_EQ(page().scenes.Player.FadeTicks, 1u);
    form->SpeedButton18->click();
    form->OnTick();
    EXPECT_EQ(page().scenes.Player.FadeTicks, 2u);
    EXPECT_EQ(page().scenes.Player.PlayerState, dmx::SceneFade);
}

TEST_F(Scenes, SaveWritesOneRecordPerSceneAndLogs516PerScene) {
    AddScene(1, QStringLiteral("100"), QStringLiteral("4464"));
    AddScene(2);
    AddScene(3);
    form->SpeedButton22->click();
    EXPECT_EQ(LastLog(), QStringLiteral("Save:1548"));
    const QByteArray bytes = ShowFileBytes();
    ASSERT_EQ(bytes.size(), 3 * 518);
    EXPECT_EQ(bytes.mid(0, 7), QByteArray::fromHex("011e0064117001"));
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[518 * 2]), 3);

    // Loaded again at start-up: the same scenes.
    MakeForm();
    EXPECT_EQ(LastLog(), QStringLiteral("Configuration Rows:1554"));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(Row(0), (QStringList{"No.1", "100", "4464"}));
    EXPECT_EQ(page().scenes.SceneTable.at(2).levels[0], 3);
}

TEST_F(Scenes, SaveWithoutScenesWritesNothing) {
    WriteShowFile(QByteArray(518, 1));
    MakeForm();
    form->SpeedButton_Delete->click();
    form->SpeedButton22->click();
    EXPECT_EQ(LastLog(), QStringLiteral("没配置参数"));
    EXPECT_EQ(ShowFileBytes(), QByteArray(518, 1));
}

TEST_F(Scenes, StartUpLoadsWholeRecordsOnly) {
    const struct { int bytes, scenes; } cases[] = {{0, 0}, {1035, 1}, {1036, 2}};
    for (const auto& c : cases) {
        WriteShowFile(QByteArray(c.bytes, 0));
        MakeForm();
        EXPECT_EQ(form->ListView1->topLevelItemCount(), c.scenes) << c.bytes;
        EXPECT_EQ(LastLog(), QStringLiteral("Configuration Rows:") + QString::number(c.bytes));
    }
}

TEST_F(Scenes, StartUpDropsScenesBeyond256) {
    WriteShowFile(QByteArray(300 * 518, 0));
    MakeForm();
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 256);
    const QStringList log = NewLog();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.last(), QStringLiteral("Configuration Rows:155400"));
    EXPECT_TRUE(log[log.size() - 2].contains(QStringLiteral("44")));
}

TEST_F(Scenes, FailedSaveKeepsThePreviousShow) {
    const QByteArray old(518, 5);
    WriteShowFile(old);
    MakeForm();
    AddScene(1);
    AddScene(2);
    AddScene(3);
    {
        // A file size limit below the new show, as a full disk would do.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        form->SpeedButton22->click();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_TRUE(LastLog().startsWith(QStringLiteral("Save failed")));
    EXPECT_EQ(ShowFileBytes(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"fernwave.show"});
}

TEST_F(Scenes, SaveIntoAReadOnlyFolderKeepsThePreviousShow) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QByteArray old(518, 5);
    WriteShowFile(old);
    MakeForm();
    AddScene(1);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    form->SpeedButton22->click();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(LastLog().startsWith(QStringLiteral("Save failed")));
    EXPECT_EQ(ShowFileBytes(), old);
}

} // namespace
