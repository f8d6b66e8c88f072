// Both windows as a technician sees them, in both languages, page by page: every text shows
// whole, every text the language file gives is the one shown (none left in the other
// language), and at laptop screen sizes every control lies inside the screen.

#include "app/Language.h"
#include "app/LanguageFile.h"
#include "app/PatchWindowLinks.h"
#include "app/SettingsFiles.h"
#include "app/TForm1.h"
#include "common/TestWindow.h"
#include "rdm/RdmPage.h"
#include "rdm/TForm2.h"
#include "ui/ToggleCaption.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <memory>

namespace {

// These are copied from one folder above the test binary into each test's folder: a Chinese and an
// English file for each window, and three pictures.
const char* const kShippedFiles[] = {"lang_ch.ini", "lang_en.ini", "lang_ch_2.ini", "lang_en_2.ini",
                                     "A.bmp",       "B.bmp",       "C.bmp"};

// The keys of one section of a language file, in file order.
QStringList KeysOf(const QByteArray& bytes, const char* section) {
    QStringList keys;
    bool inside = false;
    // Splits on '\n' only. trimmed() then removes the '\r' of CRLF files, along with surrounding
    // spaces.
    for (const QString& raw : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Every header switches the state. A case-insensitive match means "[form1]" also counts as
        // the Form1 section.
        if (line.startsWith(QLatin1Char('['))) {
            inside = line.compare(QLatin1Char('[') + QLatin1String(section) + QLatin1Char(']'),
                                  Qt::CaseInsensitive) == 0;
        } else if (inside && line.contains(QLatin1Char('=')) &&
                   !line.startsWith(QLatin1Char(';'))) {
            keys << line.section(QLatin1Char('='), 0, 0).trimmed();
        }
    }
    return keys;
}

// Both windows started on the files the build puts beside the program.
class Screen : public ::testing::Test {
protected:
    // QFile::copy fails when the source is missing or the destination exists. Each test therefore
    // starts from exactly these files, with no config.cfg.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
        for (const char* name : kShippedFiles)
            ASSERT_TRUE(QFile::copy(shipped.filePath(QLatin1String(name)),
                                    dir.filePath(QLatin1String(name))))
                << name << " is not beside the program";
    }

    // Truncate makes a second Start in the same test replace the earlier language line instead of
    // appending to it.
    void WriteConfig(const QByteArray& text) {
        QFile config(dir.filePath(QStringLiteral("config.cfg")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(text);
    }

    // language: "CHS", "ENU", or nullptr for a first start without config.cfg.
    void Start(const char* language, const QRect& screen = QRect(0, 0, 1920, 1080)) {
        // With nullptr, config.cfg is left as it is. A later Start then reads whatever an earlier
        // start saved, which the tree-width test relies on.
        if (language)
            WriteConfig(QByteArray("[Form1]\r\nLanguage=") + language + "\r\n");
        // The main window is built first because LinkPatchWindow takes it; SetForm2 links it back.
        // Error messages are collected rather than shown, so WalkEveryPage can require that none
        // occurred.
        form = std::make_unique<TForm1>(LoopbackOptions(dir));
        form->errorDisplay = [this](const QString& m) { errors << m; };
        patch = std::make_unique<TForm2>(LinkPatchWindow(*form));
        patch->errorDisplay = [this](const QString& m) { errors << m; };
        form->SetForm2(patch.get());
        // Fitting and placing happen before show, so the size checks measure what was chosen for
        // this screen area.
        form->FitToScreen(screen);
        form->move(screen.topLeft());
        form->show();
        // Waiting for exposure makes geometry and visibility final before any widget is measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        patch->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(patch.get()));
    }

    // A missing or unreadable file gives empty bytes instead of failing the test.
    QByteArray File(const QString& name) const {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString Code() const { return form->language().LanguageCode; }

    // Every page of both windows: the texts show whole and are those of the language file.
    void WalkEveryPage(const std::string& when) {
        // Any code other than "ENU" is checked against the Chinese files.
        const bool english = Code() == QLatin1String("ENU");
        const ProfileText main{
            File(english ? QStringLiteral("lang_en.ini") : QStringLiteral("lang_ch.ini"))
                .toStdString()};
        const ProfileText second{
            File(english ? QStringLiteral("lang_en_2.ini") : QStringLiteral("lang_ch_2.ini"))
                .toStdString()};
        // Each page is made current and given 10 ms to lay out. ExpectWholeTexts skips hidden
        // widgets, so a page's controls are only checked while that page shows.
        for (int page = 0; page < form->PageControl1->count(); ++page) {
            form->PageControl1->setCurrentIndex(page);
            QTest::qWait(10);
            const std::string where =
                when + ", page " + form->PageControl1->tabText(page).toStdString();
            ExpectWholeTexts(*form, where);
            ExpectTextsOfTheFile(*form, form->Components(), main, "Form1", where);
        }
        // The patch window has no pages, so one pass covers it.
        ExpectWholeTexts(*patch, when + ", patch window");
        ExpectTextsOfTheFile(*patch, patch->Components(), second, "Form2", when + ", patch window");
        // errors is never cleared within a test, so an error from an earlier walk also fails every
        // later walk in that test.
        EXPECT_TRUE(errors.isEmpty()) << when << ": " << errors.join('\n').toStdString();
    }

    static void ExpectWholeTexts(QWidget& window, const std::string& where) {
        for (QWidget* w : window.findChildren<QWidget*>()) {
            // Hidden widgets are skipped, and so are Qt's internal children, whose names start
            // with "qt_".
            if (!w->isVisible() || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const std::string name = where + ": " + w->objectName().toStdString();
            const QFontMetrics metrics = w->fontMetrics();
            // A label or button passes when its size hint fits its width. Word-wrapped labels are
            // exempt because they break their text over lines.
            if (auto* label = qobject_cast<QLabel*>(w)) {
                if (!label->text().isEmpty() && !label->wordWrap()) {
                    EXPECT_LE(label->sizeHint().width(), label->width())
                        << name << " shows part of \"" << label->text().toStdString() << '"';
                }
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                if (!button->text().isEmpty()) {
                    EXPECT_LE(button->sizeHint().width(), button->width())
                        << name << " shows part of \"" << button->text().toStdString() << '"';
                }
            } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
                EXPECT_LE(metrics.horizontalAdvance(group->title()), group->width()) << name;
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                // Line edits and combo items must fit with fixed allowances of 8 and 24 pixels
                // over the text's advance. For example, a 100-pixel text needs an edit at least
                // 108 wide, or a combo at least 124 wide.
                EXPECT_LE(metrics.horizontalAdvance(edit->text()) + 8, edit->width())
                    << name << " shows part of \"" << edit->text().toStdString() << '"';
            } else if (auto* box = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < box->count(); ++i)
                    EXPECT_LE(metrics.horizontalAdvance(box->itemText(i)) + 24, box->width())
                        << name << " shows part of \"" << box->itemText(i).toStdString() << '"';
            } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                // Each tab's text is measured with the tab bar's own font against that tab's
                // rectangle.
                for (int i = 0; i < tabs->count(); ++i)
                    EXPECT_LE(tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)),
                              tabs->tabRect(i).width())
                        << name << " tab " << tabs->tabText(i).toStdString();
            }
        }
    }

    // Where the file gives a text, that text is shown, whatever the language before.
    static void ExpectTextsOfTheFile(QWidget& window, const std::vector<QObject*>& components,
                                     const ProfileText& file, const char* section,
                                     const std::string& where) {
        // The expected title is the section's own key within that section, such as Form1= under
        // [Form1]. When that key is empty, Caption under [General] is expected instead.
        EXPECT_EQ(window.windowTitle(), file.Text(section, QLatin1String(section), {}).isEmpty()
                                            ? file.Text("General", QStringLiteral("Caption"), {})
                                            : file.Text(section, QLatin1String(section), {}))
            << where;
        for (QObject* component : components) {
            const QString key = component->objectName();
            const std::string name = where + ": " + key.toStdString();
            const QString caption = file.Text(section, key, {});
            // Keys missing from the file give empty text and are not checked. Components named
            // "Label_…" are left out of the caption check.
            if (!caption.isEmpty() && !key.startsWith(QLatin1String("Label_"))) {
                EXPECT_EQ(CaptionOf(*component), caption) << name;
            }
            const QString hint = file.Text("Hints", key, {});
            if (!hint.isEmpty()) {
                // A component with a hint must be a widget for this static_cast.
                EXPECT_EQ(static_cast<QWidget*>(component)->toolTip(), hint) << name;
            }
            // [Texts] values are '|'-separated. For a toggle, item 0 is off and item 1 is on, as
            // in "Identify|Stop Identify". Combo items and tree header columns match by index, and
            // memo lines are joined by newlines. value(i) gives empty text past the end, so a
            // combo with more items than the list fails the check instead of crashing.
            const QString joined = file.Text("Texts", key, {});
            if (joined.isEmpty())
                continue;
            const QStringList texts = joined.split(QLatin1Char('|'));
            // Toggles are tried first: they are buttons whose text depends on their state, not on
            // a single caption.
            if (ToggleCaption* toggle = ToggleCaption::Of(component)) {
                EXPECT_EQ(static_cast<QAbstractButton*>(component)->text(),
                          texts.value(toggle->IsOn() ? 1 : 0))
                    << name;
            } else if (auto* box = qobject_cast<QComboBox*>(component)) {
                for (int i = 0; i < box->count(); ++i)
                    EXPECT_EQ(box->itemText(i), texts.value(i)) << name << " item " << i;
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(component)) {
                EXPECT_TRUE(memo->toPlainText().startsWith(texts.join(QLatin1Char('\n')))) << name;
            } else if (auto* list = qobject_cast<QTreeWidget*>(component)) {
                for (int c = 0; c < list->columnCount(); ++c)
                    EXPECT_EQ(list->headerItem()->text(c), texts.value(c))
                        << name << " column " << c;
            }
        }
    }

    // Members are destroyed in reverse order, so the windows go before this folder is removed. The
    // patch window, declared last, goes before the main window.
    QTemporaryDir dir;
    QStringList errors;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> patch;
};

TEST_F(Screen, BothLanguageFilesGiveTheSameTexts) {
    // A key in one file only would leave that text in the other language after a switch.
    for (const auto& [chinese, english] :
         {std::pair{"lang_ch.ini", "lang_en.ini"}, std::pair{"lang_ch_2.ini", "lang_en_2.ini"}}) {
        // The key lists are sorted, so order may differ between the two files, but the counts of
        // each key must match.
        for (const char* section : {"Form1", "Form2", "Texts", "Hints"}) {
            QStringList a = KeysOf(File(QLatin1String(chinese)), section);
            QStringList b = KeysOf(File(QLatin1String(english)), section);
            a.sort();
            b.sort();
            EXPECT_EQ(a, b) << chinese << " and " << english << " [" << section << "]";
        }
    }
}

TEST_F(Screen, EveryPageShowsItsTextsWholeInEitherLanguageAtStartAndAfterASwitch) {
    // nullptr comes first, with no config.cfg yet, and must start in CHS. Each Start replaces both
    // windows.
    for (const char* language : {static_cast<const char*>(nullptr), "CHS", "ENU"}) {
        const std::string start = language ? language : "first start";
        Start(language);
        EXPECT_EQ(Code(), QLatin1String(language ? language : "CHS"));
        WalkEveryPage(start);
        // Walking after switching away and back checks that each switch replaces every text in
        // both directions.
        QTest::mouseClick(form->Label_fernwave, Qt::LeftButton); // both windows
        WalkEveryPage(start + ", switched");
        QTest::mouseClick(form->Label_fernwave, Qt::LeftButton);
        WalkEveryPage(start + ", switched back");
    }
}

TEST_F(Screen, AtLaptopScreenSizesEveryControlIsInsideTheScreen) {
    for (const QSize screen : {QSize(1280, 720), QSize(1366, 768)}) {
        for (const char* language : {"CHS", "ENU"}) {
            const std::string when = QStringLiteral("%1x%2 %3")
                                         .arg(screen.width())
                                         .arg(screen.height())
                                         .arg(QLatin1String(language))
                                         .toStdString();
            const QRect area(QPoint(0, 0), screen);
            Start(language, area);
            // FrameAllowance is added, so the window with its frame must fit in the screen area.
            const QSize frame = TForm1::FrameAllowance(*form);
            EXPECT_LE(form->width() + frame.width(), screen.width()) << when;
            EXPECT_LE(form->height() + frame.height(), screen.height()) << when;
            for (int page = 0; page < form->PageControl1->count(); ++page) {
                form->PageControl1->setCurrentIndex(page);
                QTest::qWait(10);
                for (QWidget* w : form->findChildren<QWidget*>()) {
                    // Unnamed widgets are skipped here, as well as hidden and internal ones.
                    if (!w->isVisible() || w->objectName().isEmpty() ||
                        w->objectName().startsWith(QLatin1String("qt_")))
                        continue;
                    const QRect on(w->mapTo(form.get(), QPoint(0, 0)), w->size());
                    EXPECT_TRUE(form->rect().contains(on))
                        << when << ", page " << page << ": " << w->objectName().toStdString();
                    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                        << when << ", page " << page << ": " << w->objectName().toStdString()
                        << " is cut by its parent";
                    EXPECT_GT(w->width(), 0) << w->objectName().toStdString();
                    EXPECT_GT(w->height(), 0) << w->objectName().toStdString();
                }
            }
            // Texts must still show whole at these smaller sizes.
            WalkEveryPage(when);
        }
    }
}

TEST_F(Screen, TogglesKeepTheirStateAcrossASwitchAndTakeTheCaptionsOfTheLanguage) {
    Start("CHS");
    form->rdm().RdmUidList.count = 0;
    struct Toggle {
        QPushButton* button;
        QString chineseOn, englishOn, englishOff;
    };
    const Toggle toggles[] = {
        {form->BitBtn_Identify, "取消识别", "Stop Identify", "Identify"},
        {form->SpeedButton23, "停止", "Stop", "Record"},
        {patch->SpeedButton2, "Even", "Even", "Odd"},
    };
    // Each toggle is turned on while the language is Chinese.
    for (const Toggle& t : toggles)
        t.button->click();                                   // on
    QTest::mouseClick(form->Label_fernwave, Qt::LeftButton); // to English
    for (const Toggle& t : toggles) {
        EXPECT_EQ(t.button->text(), t.englishOn) << t.button->objectName().toStdString();
        // Each toggle is clicked twice, off and then on again, so all of them are still on for the
        // switch back.
        t.button->click(); // off again, whatever the caption's language
        EXPECT_EQ(t.button->text(), t.englishOff) << t.button->objectName().toStdString();
        t.button->click();
    }
    QTest::mouseClick(form->Label_fernwave, Qt::LeftButton); // back to Chinese, still on
    for (const Toggle& t : toggles)
        EXPECT_EQ(t.button->text(), t.chineseOn) << t.button->objectName().toStdString();
    form->SpeedButton23->click(); // stop the recording
}

TEST_F(Screen, ThePatchWindowOpenerIsAPictureWithATooltipAndANameInBothLanguages) {
    Start("CHS");
    // ASSERT, because the checks below need the picture to have loaded.
    ASSERT_FALSE(form->ImageB->pixmap().isNull()) << "B.bmp beside the program";
    EXPECT_GE(form->ImageB->width(), 48);
    EXPECT_FALSE(form->ImageA->pixmap().isNull());
    EXPECT_FALSE(form->ImageC->pixmap().isNull());
    EXPECT_EQ(form->ImageB->toolTip(), QStringLiteral("打开RDM配接窗口"));
    EXPECT_EQ(form->ImageB->accessibleName(), QStringLiteral("打开配接窗口"));
    QTest::mouseClick(form->Label_fernwave, Qt::LeftButton);
    EXPECT_EQ(form->ImageB->toolTip(), QStringLiteral("Open the RDM patch window"));
    EXPECT_EQ(form->ImageB->accessibleName(), QStringLiteral("Open patch window"));
    // The patch window is hidden first, so it being visible after the click shows that the click
    // opened it.
    patch->hide();
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    QTest::mouseClick(form->ImageB, Qt::LeftButton);
    EXPECT_TRUE(patch->isVisible());
    EXPECT_EQ(patch->LabelUID->text(), QStringLiteral("—")) << "no responder selected";
}

TEST_F(Screen, PicturesComeFromBesideTheProgramThenTheWorkingFolder) {
    QTemporaryDir data;
    // C.bmp moves to a separate data folder while A.bmp stays beside the program, so each picture
    // can only come from its own place.
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("C.bmp")),
                              data.filePath(QStringLiteral("C.bmp"))));
    TForm1::Options options = LoopbackOptions(dir);
    options.dataDir = data.path();
    // This window is never shown; the checks only need the pictures loaded at construction.
    TForm1 alone(options);
    EXPECT_FALSE(alone.ImageA->pixmap().isNull()) << "beside the program";
    EXPECT_FALSE(alone.ImageC->pixmap().isNull()) << "in the working folder";
}

TEST_F(Screen, TheTreeShowsWholeNamesAsTooltipsAndKeepsItsWidthInTheConfig) {
    Start("ENU");
    const QString name = QStringLiteral("127.0.0.2 NOVAGATE-STAGE-LEFT-TRUSS-DIMMER-RACK-07 "
                                        "(Main Stage, Upstage Left)");
    // Passing the tree as parent adds the item to it, and the tree owns the item.
    auto* item = new QTreeWidgetItem(form->TreeView1, {name});
    item->setToolTip(0, QStringLiteral("IP address in use twice"));
    QTest::qWait(10);
    const QRect at = form->TreeView1->visualItemRect(item);
    // A ToolTip help event is sent straight to the viewport at the item's centre. The tooltip must
    // be the full name followed by the item's own tooltip on a second line.
    QHelpEvent help(QEvent::ToolTip, at.center(),
                    form->TreeView1->viewport()->mapToGlobal(at.center()));
    QCoreApplication::sendEvent(form->TreeView1->viewport(), &help);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000));
    EXPECT_EQ(QToolTip::text(), name + QStringLiteral("\nIP address in use twice"));

    const int wider = 420;
    // A wider window leaves room for a 420-pixel tree beside the pages' minimum width.
    form->resize(1600, 900); // the pages keep their minimum beside a wider tree
    QTest::qWait(10);
    form->Splitter1->setSizes({wider, form->Splitter1->width() - wider});
    // setSizes alone does not emit splitterMoved, so the signal is emitted by hand. The test then
    // waits up to 2 s for config.cfg to hold the new width.
    emit form->Splitter1->splitterMoved(wider, 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return File(QStringLiteral("config.cfg")).contains("TreeWidth=420"); }, 2000))
        << File(QStringLiteral("config.cfg")).toStdString();
    // The patch window is destroyed before the main window it is linked to. Start(nullptr) then
    // reads the config.cfg saved above.
    patch.reset();
    form.reset();
    Start(nullptr, QRect(0, 0, 1920, 1080));
    form->resize(1600, 900);
    QTest::qWait(10);
    // A tolerance of 2 pixels allows for splitter rounding around the restored width.
    EXPECT_NEAR(form->TreeView1->width(), wider, 2) << "the width kept in config.cfg";
}

} // namespace
