/*
 * Tests how the main window and the patch window take their captions, fonts and colours from
 * language files chosen by the Language key in config.cfg. Each test starts a TForm1 against a
 * fresh temporary program folder and collects error messages in a list instead of showing them.
 * Clicking the language label or group box switches language and writes config.cfg. The tests also
 * cover where settings go when the program folder cannot be written, GBK or UTF-8 decoding, how a
 * bad entry stops a file part-way, and whether the shipped files cover every caption.
 */
#include "app/Language.h"
#include "app/AccessibleNames.h"
#include "app/LanguageFile.h"
#include "app/PatchWindowLinks.h"
#include "app/SettingsFiles.h"
#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "dmx/DmxPage.h"
#include "rdm/TForm2.h"
#include "ui/LogView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class LanguageTest : public ::testing::Test {
protected:
    // Each test gets its own temporary root, with the program folder created and the user folder
    // left for the code under test to create if it needs it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        programDir = dir.filePath(QStringLiteral("program"));
        userDir = dir.filePath(QStringLiteral("user"));
        QDir().mkpath(programDir);
    }

    // Replaces any earlier form, so a test may call this repeatedly and each call sees the files
    // as they are then. Errors go to the errors list rather than a dialog, so tests can count
    // them.
    TForm1& Start() {
        TForm1::Options options;
        options.adapters = LoopbackAdapterOnly(); // never the machine's networks
        options.localPort = 0;
        options.programDir = programDir;
        options.logDir = dir.filePath(QStringLiteral("log"));
        options.dataDir = dir.path();
        options.userConfigDir = userDir;
        options.startTick = false;
        form = std::make_unique<TForm1>(options);
        form->errorDisplay = [this](const QString& message) { errors << message; };
        return *form;
    }

    // Writes into the program folder unless another folder is given, replacing any earlier content
    // so a test can swap a language file between applies.
    void Put(const QString& name, const QByteArray& bytes, const QString& folder = {}) {
        QFile file(QDir(folder.isEmpty() ? programDir : folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A missing file reads as "<missing>", so a comparison with expected config text fails visibly
    // instead of matching an empty file.
    QByteArray Get(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QByteArray Config() const { return Get(QDir(programDir).filePath("config.cfg")); }

    QStringList Log() const { return form->Message->toPlainText().split(QLatin1Char('\n')); }

    QString TabText(QWidget* page) const {
        return form->PageControl1->tabText(form->PageControl1->indexOf(page));
    }

    void ClickLanguageLabel() { QTest::mouseClick(form->Label_fernwave, Qt::LeftButton); }
    void ClickLanguageBox() {
        // The point (2,2) lies on the group box itself rather than on a child widget inside it, so
        // the box gets the click.
        QTest::mouseClick(form->GroupBox1, Qt::LeftButton, {}, QPoint(2, 2));
    }

    // The directory and everything written under it is removed when the fixture is destroyed.
    QTemporaryDir dir;
    QString programDir;
    QString userDir;
    QStringList errors;
    std::unique_ptr<TForm1> form;
};

// CRLF line endings; the [General] keys set caption, font and both colours, and the [Form1] keys
// name main-window components.
const QByteArray kEnglish = "[General]\r\n"
                            "Caption=English Title\r\n"
                            "FontName=DejaVu Sans\r\n"
                            "FontSize=9\r\n"
                            "BackgroundColor=0x00102030\r\n"
                            "FontColor=0x0000ff00\r\n"
                            "[Form1]\r\n"
                            "SpeedButton1=Find Nodes\r\n"
                            "GroupBox1=Language\r\n"
                            "TabSheet3=DMX Out\r\n"
                            "Label18=Step 3\r\n";
// LF line endings and no font or colour keys, so applying it changes only the captions it names.
const QByteArray kChinese = "[General]\n"
                            "Caption=中文标题\n"
                            "[Form1]\n"
                            "SpeedButton1=查找\n"
                            "TabSheet3=DMX输出\n";

// With no config.cfg the Chinese file is applied and the code reads as CHS, yet nothing is written
// until the user switches.
TEST_F(LanguageTest, AFirstStartWithoutConfigAppliesTheChineseFileAsEveryLaterStartDoes) {
    Put("lang_ch.ini", kChinese);
    TForm1& f = Start();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("中文标题"));
    EXPECT_EQ(f.SpeedButton1->text(), QStringLiteral("查找"));
    EXPECT_EQ(TabText(f.TabSheet3), QStringLiteral("DMX输出"));
    EXPECT_EQ(f.language().LanguageCode, QStringLiteral("CHS"));
    EXPECT_FALSE(QFile::exists(QDir(programDir).filePath("config.cfg"))) << "nothing written";
    EXPECT_TRUE(errors.isEmpty());
}

// A switch with no config.cfg goes from the start-up Chinese to English, so the first file written
// holds ENU.
TEST_F(LanguageTest, SwitchChangesEveryCaptionAtOnceAndWritesTheLanguage) {
    Put("lang_en.ini", kEnglish);
    Put("lang_ch.ini", kChinese);
    TForm1& f = Start();

    ClickLanguageLabel(); // the first switch without config.cfg creates it with "ENU"
    EXPECT_EQ(Config(), QByteArray("[Form1]\r\nLanguage=ENU\r\n"));
    EXPECT_EQ(f.language().LanguageCode, QStringLiteral("ENU"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("English Title"));
    EXPECT_EQ(f.SpeedButton1->text(), QStringLiteral("Find Nodes"));
    EXPECT_EQ(f.GroupBox1->title(), QStringLiteral("Language"));
    EXPECT_EQ(TabText(f.TabSheet3), QStringLiteral("DMX Out"));
    EXPECT_EQ(f.Label18->text(), QStringLiteral("Step 3"));
    // The colour number is read as blue-green-red: 0x00102030 splits into red 0x30, green 0x20 and
    // blue 0x10.
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(f.palette().color(QPalette::WindowText), QColor(0x00, 0xff, 0x00));
    EXPECT_EQ(f.font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.font().pointSize(), 9);
    // The accessible name is also switched with the language, giving "Message log" in English and
    // a Chinese name in Chinese.
    EXPECT_EQ(f.Message->accessibleName(), QStringLiteral("Message log"));

    ClickLanguageLabel();
    EXPECT_EQ(Config(), QByteArray("[Form1]\r\nLanguage=CHS\r\n"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("中文标题"));
    EXPECT_EQ(f.SpeedButton1->text(), QStringLiteral("查找"));
    EXPECT_EQ(TabText(f.TabSheet3), QStringLiteral("DMX输出"));
    // Label18 has no key in the Chinese file, so the English text set by the previous switch
    // remains.
    EXPECT_EQ(f.Label18->text(), QStringLiteral("Step 3")) << "a caption without a key stays";
    EXPECT_EQ(f.Message->accessibleName(), QStringLiteral("消息日志"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The patch window is linked to the main window, and it follows the label switch but not the
// group-box switch.
TEST_F(LanguageTest, TheGroupBoxSwitchesOnlyTheMainWindowAndTheLabelBoth) {
    Put("config.cfg", "[Form1]\r\nLanguage=CHS\r\n");
    Put("lang_en.ini", kEnglish);
    Put("lang_ch.ini", kChinese);
    // Edit_dmxuni is a line edit, and the patch window must not take its text from the file.
    Put("lang_en_2.ini", "[General]\nCaption=Patch EN\n[Form2]\nSpeedButton6=Write\n"
                         "Edit_dmxuni=not a caption\n");
    Put("lang_ch_2.ini", "[General]\nCaption=Patch CH\n[Form2]\nSpeedButton6=写入\n");
    TForm1& f = Start();
    TForm2 form2(LinkPatchWindow(f));
    QPushButton* write = form2.SpeedButton6;
    QLineEdit* universe = form2.Edit_dmxuni;
    // Registers the patch window so the label switch reaches it; it is cleared again at the end
    // because form2 is destroyed before the fixture's form.
    f.SetForm2(&form2);
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Patch CH"));

    ClickLanguageBox();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("English Title"));
    // The group box switched only the main window, so the patch window keeps its Chinese title.
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Patch CH"));

    ClickLanguageLabel();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("中文标题"));
    // The label click moved from English back to Chinese, so the patch window, already Chinese,
    // shows no change.
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Patch CH"));
    EXPECT_EQ(write->text(), QStringLiteral("写入"));

    ClickLanguageLabel();
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Patch EN"));
    EXPECT_EQ(write->text(), QStringLiteral("Write"));
    // "0" is the box's own text, which shows the file's value was skipped.
    EXPECT_EQ(universe->text(), QStringLiteral("0")) << "the patch window skips boxes";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    f.SetForm2(nullptr);
}

// The config is written after Start, so ApplyMainLanguage re-reads it; an unknown code is kept as
// read, but the Chinese file is used.
TEST_F(LanguageTest, AnUnknownLanguageReadsChineseAndTheNextSwitchWritesChs) {
    Put("lang_en.ini", kEnglish);
    Put("lang_ch.ini", kChinese);
    TForm1& f = Start();
    Put("config.cfg", "[Form1]\nLanguage=XYZ\n");
    f.language().ApplyMainLanguage();
    EXPECT_EQ(f.language().LanguageCode, QStringLiteral("XYZ"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("中文标题"));
    ClickLanguageLabel();
    // From the unknown code the next switch goes to CHS, and the rewritten file keeps its LF line
    // endings.
    EXPECT_EQ(Config(), QByteArray("[Form1]\nLanguage=CHS\n"));
}

// A [Form1] key named after the window itself takes priority over the general Caption.
TEST_F(LanguageTest, TheWindowsOwnKeyWinsOverTheCaption) {
    Put("config.cfg", "[Form1]\nLanguage=CHS\n");
    Put("lang_ch.ini", "[General]\nCaption=General Caption\n[Form1]\nForm1=Own Caption\n");
    TForm1& f = Start();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Own Caption"));
}

// ENU is chosen but lang_en.ini is absent, so the window keeps its built-in title, font, colours
// and captions.
TEST_F(LanguageTest, AMissingLanguageFileGivesTheDefaults) {
    Put("config.cfg", "[Form1]\nLanguage=ENU\n");
    TForm1& f = Start();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("NOVAGATE V2.0.0"));
    EXPECT_EQ(f.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(f.font().pointSize(), 12);
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(0x2e, 0x2e, 0x2e));
    EXPECT_EQ(f.palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(f.SpeedButton1->text(), QStringLiteral("查找节点Node"));
}

// The edit box's font and colour are recorded before the apply so the test can show later font
// steps never ran.
TEST_F(LanguageTest, AKeyNamingAnEditBoxShowsTheErrorAndStopsTheWalkThere) {
    TForm1& f = Start();
    const QColor universeBase = f.Edit_Universe[0]->palette().color(QPalette::Base);
    const QFont universeFont = f.Edit_Universe[0]->font();
    Put("config.cfg", "[Form1]\nLanguage=CHS\n");
    Put("lang_ch.ini", "[General]\nCaption=Half Applied\nFontName=DejaVu Sans\n"
                       "[Form1]\nLabel2=Before\nEdit_IPAddr=Boom\nLabel4=After\n");
    f.language().ApplyMainLanguage();

    // Exactly one error naming the key: Label2 before it is applied, the edit box and Label4 after
    // it are not.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("Edit_IPAddr"))) << errors[0].toStdString();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Half Applied"));
    EXPECT_EQ(f.Label2->text(), QStringLiteral("Before"));
    EXPECT_EQ(f.Edit_IPAddr->text(), QStringLiteral("2.168.1.168"));
    EXPECT_EQ(f.Label4->text(), QStringLiteral("Mask掩码:")) << "after the error: untouched";
    EXPECT_EQ(f.Edit_Universe[0]->font(), universeFont) << "fonts after the error: untouched";
    EXPECT_EQ(f.Edit_Universe[0]->palette().color(QPalette::Base), universeBase);
}

// Runs once with a file that tries to set the fader labels and once with a file that fails; both
// times the labels are renewed afterwards.
TEST_F(LanguageTest, TheDmxLabelsAreRenewedAfterTheBlockEvenWhenItFailed) {
    TForm1& f = Start();
    Put("config.cfg", "[Form1]\nLanguage=CHS\n");
    for (const char* file :
         {"[Form1]\nLabel_D1=text\nLabel_C1=text\n", "[Form1]\nEdit_IPAddr=Boom\n"}) {
        Put("lang_ch.ini", file);
        f.Label_C[0]->setText(QStringLiteral("stale"));
        f.language().ApplyMainLanguage();
        // Label_C1 shows the scroll bar value plus one, so with the bar at 0 it reads "1" whatever
        // the file or the stale text said.
        EXPECT_EQ(f.Label_C[0]->text(), QString::number(f.ScrollBarDMX->value() + 1)) << file;
        EXPECT_NE(f.Label_D[0]->text(), QStringLiteral("text")) << file;
    }
}

// Label6 has its own font set, yet it still takes the file's font family, size and colours, and an
// edit box takes the colours as its base and text.
TEST_F(LanguageTest, ControlsWithAFontOfTheirOwnTakeTheWindowsFontAndColour) {
    Put("config.cfg", "[Form1]\nLanguage=ENU\n");
    Put("lang_en.ini", kEnglish);
    TForm1& f = Start();
    ASSERT_TRUE(f.Label6->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(f.Label6->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.Label6->font().pointSize(), 9);
    EXPECT_EQ(f.Label6->palette().color(QPalette::Window), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(f.Label6->palette().color(QPalette::WindowText), QColor(0x00, 0xff, 0x00));
    EXPECT_EQ(f.Edit_Universe[0]->palette().color(QPalette::Base), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(f.Edit_Universe[0]->palette().color(QPalette::Text), QColor(0x00, 0xff, 0x00));
    // Label2 follows the window font, but its own magenta text colour is not replaced by the
    // file's font colour.
    EXPECT_EQ(f.Label2->palette().color(QPalette::WindowText), QColor(0xff, 0x00, 0xff))
        << "a label following the window's font keeps its own colour";
}

// Caption is applied before BackgroundColor fails, and nothing after the failure is applied, so
// SpeedButton1 keeps its default text.
TEST_F(LanguageTest, ABadColourOrFontSizeEndsTheBlockWithAnError) {
    TForm1& f = Start();
    Put("config.cfg", "[Form1]\nLanguage=CHS\n");
    Put("lang_ch.ini", "[General]\nCaption=Title First\nBackgroundColor=notacolour\n"
                       "[Form1]\nSpeedButton1=Never\n");
    f.language().ApplyMainLanguage();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("notacolour")));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Title First"));
    EXPECT_EQ(f.SpeedButton1->text(), QStringLiteral("查找节点Node"));

    // A font size of 0 is rejected like a bad colour, adding a second error and again leaving the
    // button unchanged.
    Put("lang_ch.ini", "[General]\nFontSize=0\n[Form1]\nSpeedButton1=Never\n");
    f.language().ApplyMainLanguage();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(f.SpeedButton1->text(), QStringLiteral("查找节点Node"));
}

// Numbers, in 0x, $ or plain decimal form, are read blue-green-red, so 255 and 0x000000ff are both
// pure red; Qt colour names and #rrggbb also parse, and unparsable or empty text gives no colour.
TEST(LanguageColours, NumbersAreBlueGreenRedAndQtNamesAreAccepted) {
    const std::pair<const char*, std::optional<QColor>> cases[] = {
        {"0x002e2e2e", QColor(0x2e, 0x2e, 0x2e)},
        {"0x000000ff", QColor(0xff, 0, 0)},
        {"0x00ff0000", QColor(0, 0, 0xff)},
        {"255", QColor(0xff, 0, 0)},
        {"$0000FF00", QColor(0, 0xff, 0)},
        {"darkslategray", QColor(47, 79, 79)},
        {"#102030", QColor(0x10, 0x20, 0x30)},
        {"notacolour", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseColour(QString::fromLatin1(text)), expected) << text;
}

// The language file is written after Start, and each apply re-reads it, so one form sees both
// encodings.
TEST_F(LanguageTest, LanguageFilesAreReadAsUtf8WhenValidElseAsGbk) {
    Put("config.cfg", "[Form1]\nLanguage=CHS\n");
    TForm1& f = Start();
    // These bytes are not valid UTF-8, so the loader must fall back to GBK to yield the expected
    // captions.
    Put("lang_ch.ini", "[General]\r\nCaption=\xD6\xD0\xCE\xC4\xB1\xEA\xCC\xE2\r\n"
                       "[Form1]\r\nSpeedButton1=\xB2\xE9\xD5\xD2\r\n");
    f.language().ApplyMainLanguage();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("中文标题"));
    EXPECT_EQ(f.SpeedButton1->text(), QStringLiteral("查找"));

    // A UTF-8 byte-order mark in front must not stop [General] being recognised as the first
    // section.
    Put("lang_ch.ini", "\xEF\xBB\xBF[General]\r\nCaption=中文\r\n[Form1]\r\nSpeedButton1=查\r\n");
    f.language().ApplyMainLanguage();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("中文"));
    EXPECT_EQ(f.SpeedButton1->text(), QStringLiteral("查"));
}

// A component whose name matches SpeedButtonSave's caption is skipped and its name logged once,
// while other keys still apply.
TEST_F(LanguageTest, TheComponentNamedLikeSpeedButtonSavesCaptionIsLoggedAndSkipped) {
    TForm1& f = Start();
    Put("config.cfg", "[Form1]\nLanguage=CHS\n");
    Put("lang_ch.ini", "[Form1]\nLabel2=Changed\nLabel3=Changed\n");
    f.SpeedButtonSave->setText(QStringLiteral("Label2"));
    f.language().ApplyMainLanguage();
    // Label2 keeps its built-in text because of the skip.
    EXPECT_EQ(f.Label2->text(), QStringLiteral("设备MAC:"));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Changed"));
    EXPECT_EQ(Log().count(QStringLiteral("Label2")), 1);
}

TEST_F(LanguageTest, TheAdapterIndexIsReadOnlyFromAnExistingConfig) {
    // Section and key names match regardless of case and spacing, 0x1 is read as hexadecimal, and
    // text that is not a number or a missing IP key gives 0.
    const std::pair<const char*, int> cases[] = {{"[General]\nIP=2\n", 2},
                                                 {"[general]\nip = 0x1\n", 1},
                                                 {"[General]\nIP=abc\n", 0},
                                                 {"[Form1]\nLanguage=CHS\n", 0}};
    for (const auto& [text, expected] : cases) {
        Put("config.cfg", text);
        TForm1& f = Start();
        f.language().ReadAdapterIndex();
        EXPECT_EQ(f.language().AdapterIndex, expected) << text;
    }
    // Without any config.cfg, ReadAdapterIndex leaves the value already held untouched.
    QFile::remove(QDir(programDir).filePath("config.cfg"));
    TForm1& f = Start();
    f.language().AdapterIndex = 7;
    f.language().ReadAdapterIndex();
    EXPECT_EQ(f.language().AdapterIndex, 7);
}

// When config.cfg cannot be written in the program folder, the switch writes the user folder's
// copy and logs its path once.
TEST_F(LanguageTest, SettingsMoveToTheUserFolderWhenTheProgramsFolderCannotHoldThem) {
    // A folder below a plain file can never be created, whoever runs the test.
    Put("not-a-folder", "x", dir.path());
    programDir = dir.filePath(QStringLiteral("not-a-folder/program"));
    const QString userConfig = QDir(userDir).filePath(QStringLiteral("config.cfg"));
    TForm1& f = Start();

    ClickLanguageLabel();
    // Two clicks go to ENU and back to CHS; the log line must still appear only once over both
    // writes.
    ClickLanguageLabel();
    EXPECT_EQ(Get(userConfig), QByteArray("[Form1]\r\nLanguage=CHS\r\n"));
    EXPECT_EQ(Log().filter(QStringLiteral("Settings are kept in ") + userConfig).size(), 1)
        << Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.language().LanguageCode, QStringLiteral("CHS"));

    // A fresh form reads the per-user file, even though it cannot be created in the program
    // folder.
    Put("config.cfg", "[General]\r\nIP=3\r\n", userDir);
    TForm1& again = Start();
    again.language().ReadAdapterIndex(); // start-up's own pick is bounded by the adapters
    EXPECT_EQ(again.language().AdapterIndex, 3) << "the per-user copy is read first";
    EXPECT_EQ(Log().filter(QStringLiteral("Settings are kept in ") + userConfig).size(), 1);
}

// The program folder is made read-only; a switch leaves its file as it was and writes a user copy
// that keeps the old entries and adds the language.
TEST_F(LanguageTest, AReadOnlyProgramFolderKeepsItsFileAndTheUserCopyStartsFromIt) {
    Put("config.cfg", "[General]\r\nIP=2\r\n");
    QFile::setPermissions(programDir, QFile::ReadOwner | QFile::ExeOwner);
    // Restores write permission when the test ends, including on skip, so the temporary directory
    // can be removed.
    struct Restore {
        QString path;
        ~Restore() {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } restore{programDir};
    {
        // If a file can still be created, permissions are not enforced for this user and the test
        // cannot show the fallback.
        QFile probe(QDir(programDir).filePath("probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            GTEST_SKIP() << "this user writes into read-only folders (root), so the folder "
                            "cannot be made read-only here";
        }
    }
    TForm1& f = Start();
    f.language().ReadAdapterIndex();
    EXPECT_EQ(f.language().AdapterIndex, 2);
    ClickLanguageLabel();
    EXPECT_EQ(Config(), QByteArray("[General]\r\nIP=2\r\n"));
    // Start-up read the program folder's file as Chinese, so the click switched to ENU, appended
    // after the copied General section.
    EXPECT_EQ(Get(QDir(userDir).filePath("config.cfg")),
              QByteArray("[General]\r\nIP=2\r\n[Form1]\r\nLanguage=ENU\r\n"));
}

// The language files the build puts beside the program.
class ShippedLanguageFiles : public LanguageTest {
protected:
    // The shipped files sit in the folder above the test executable; a file that cannot be opened
    // gives empty bytes, which the callers assert against.
    static QByteArray Shipped(const char* name) {
        QFile file(QDir(QCoreApplication::applicationDirPath())
                       .filePath(QStringLiteral("../") + QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// For each shipped file, every main-window component that shows text must have a caption, except
// the toggle buttons, which must have none.
TEST_F(ShippedLanguageFiles, GiveEveryCaptionOfTheMainWindowInBothLanguages) {
    // Toggle buttons keep their state in their caption; a file must not reset it.
    const QStringList toggles = {"SpeedButton18", "BitBtn_Identify", "SpeedButton23"};
    TForm1& f = Start();
    for (const char* name : {"lang_ch.ini", "lang_en.ini"}) {
        const QByteArray bytes = Shipped(name);
        ASSERT_FALSE(bytes.isEmpty()) << name << " is not beside the program";
        const ProfileText file{bytes.toStdString()};
        // The shipped files must be valid UTF-8, not fall back to GBK, and name a font installed
        // here.
        EXPECT_FALSE(file.decodedAsGbk()) << name;
        EXPECT_TRUE(QFontDatabase::hasFamily(file.Text("General", "FontName", {})))
            << name << ": " << file.Text("General", "FontName", {}).toStdString();
        for (QObject* component : f.Components()) {
            const QString key = component->objectName();
            const QString caption = file.Text("Form1", key, {});
            if (toggles.contains(key)) {
                EXPECT_TRUE(caption.isEmpty()) << name << ": " << key.toStdString();
                continue;
            }
            // The fader labels show numbers; picture-only buttons show no text.
            if (!HasCaption(*component) || CaptionOf(*component).isEmpty() ||
                key.startsWith(QLatin1String("Label_D")) ||
                key.startsWith(QLatin1String("Label_C")))
                continue;
            EXPECT_FALSE(caption.isEmpty()) << name << " has no caption for " << key.toStdString();
        }
        // The shipped file is copied into the test's program folder so the applies below use it.
        Put(name, bytes);
    }
    // Applying each shipped language must produce no error, such as a key that names an edit box
    // or a bad colour.
    for (const char* code : {"ENU", "CHS"}) {
        Put("config.cfg", QByteArray("[Form1]\nLanguage=") + code + "\n");
        f.language().ApplyMainLanguage();
        EXPECT_TRUE(errors.isEmpty()) << code << ": " << errors.join('\n').toStdString();
    }
}

// Only the patch window's title and its Write button caption are checked; the Odd/Even button must
// have no caption.
TEST_F(ShippedLanguageFiles, GiveThePatchWindowsCaptionInBothLanguages) {
    for (const char* name : {"lang_ch_2.ini", "lang_en_2.ini"}) {
        const QByteArray bytes = Shipped(name);
        ASSERT_FALSE(bytes.isEmpty()) << name << " is not beside the program";
        const ProfileText file{bytes.toStdString()};
        EXPECT_FALSE(file.Text("General", "Caption", {}).isEmpty()) << name;
        EXPECT_FALSE(file.Text("Form2", "SpeedButton6", {}).isEmpty()) << name;
        EXPECT_TRUE(file.Text("Form2", "SpeedButton2", {}).isEmpty())
            << name << ": Odd/Even keeps its state in its caption";
    }
}

} // namespace
