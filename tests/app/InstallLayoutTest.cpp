// Installed or run from its build folder: where the language files and pictures are read from
// and where the settings are kept.

#include "app/InstallLayout.h"
#include "app/Language.h"
#include "common/TestWindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Creates any missing parent folders, then replaces the file's contents; a failing ASSERT returns
// from Put only, and the calling test goes on.
void Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A picture whose width tells where it came from.
void PutPicture(const QString& path, int width) {
    QDir().mkpath(QFileInfo(path).path());
    // A red image 2 pixels high, saved as BMP; only its width is read back later.
    QImage image(width, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "BMP"));
}

TEST(InstallLayout, ShippedFilesBesideTheProgramWinOverTheSharedFolder) {
    struct Case {
        const char* name;
        bool langBeside;
        bool sharedFolder;
        bool installed;
    };
    // Per the cases, a language file beside the program keeps the build layout even when
    // share/novagate exists; only the shared folder without one counts as installed, and with
    // neither the program's own folder is used.
    const Case cases[] = {
        {"build folder", true, false, false},
        {"build folder inside a prefix", true, true, false},
        {"installed", false, true, true},
        {"lone program", false, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh temporary prefix, so no case sees another's files.
        QTemporaryDir prefix;
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        const QString shared = prefix.filePath(QStringLiteral("share/novagate"));
        QDir().mkpath(bin);
        if (c.langBeside)
            Put(QDir(bin).filePath(QStringLiteral("lang_en.ini")), "[General]\n");
        if (c.sharedFolder)
            QDir().mkpath(shared);
        const InstallLayout layout = FindInstallLayout(bin);
        EXPECT_EQ(layout.installed, c.installed) << c.name;
        // Compared as canonical paths, so a trailing slash or a symbolic link in the temporary
        // path does not fail the check.
        EXPECT_EQ(QDir(layout.shippedDir).canonicalPath(),
                  QDir(c.installed ? shared : bin).canonicalPath())
            << c.name;
    }
}

class InstalledWindow : public ::testing::Test {
protected:
    QTemporaryDir prefix;
    // Members are initialised in declaration order, so prefix exists before the paths built from
    // it.
    QString bin = prefix.filePath(QStringLiteral("bin"));
    QString shared = prefix.filePath(QStringLiteral("share/novagate"));
    QString working = prefix.filePath(QStringLiteral("work"));
    QString user = prefix.filePath(QStringLiteral("home/.config/novagate"));
    std::unique_ptr<TestWindow> w;

    // Both language files go only to the shared folder, so a title showing either caption proves
    // that folder was read.
    void SetUp() override {
        QDir().mkpath(bin);
        QDir().mkpath(working);
        Put(QDir(shared).filePath(QStringLiteral("lang_en.ini")),
            "[General]\nCaption=Installed English\n");
        Put(QDir(shared).filePath(QStringLiteral("lang_ch.ini")), "[General]\nCaption=安装\n");
    }

    // Each test calls this after writing its own files, since the window reads them while it is
    // built.
    TForm1& Start() {
        TForm1::Options options;
        options.programDir = bin;
        options.dataDir = working;
        options.userConfigDir = user;
        w = std::make_unique<TestWindow>(options);
        return *w->form;
    }
};

TEST_F(InstalledWindow, ReadsTheSharedFilesAndKeepsTheSettingsPerUser) {
    Put(QDir(user).filePath(QStringLiteral("config.cfg")), "[Form1]\nLanguage=ENU\n");
    // Widths 3 and 5 mark where a picture was read from: the shared folder or the working folder.
    PutPicture(QDir(shared).filePath(QStringLiteral("A.bmp")), 3);
    PutPicture(QDir(working).filePath(QStringLiteral("A.bmp")), 5);
    PutPicture(QDir(working).filePath(QStringLiteral("B.bmp")), 5);
    TForm1& f = Start();

    EXPECT_EQ(f.windowTitle(), QStringLiteral("Installed English"));
    EXPECT_EQ(f.ImageA->pixmap().width(), 3) << "the shipped picture wins";
    EXPECT_EQ(f.ImageB->pixmap().width(), 5) << "the working folder fills a gap";
    // There is no C.bmp in either folder, so the image stays empty and one not-found line names
    // it.
    EXPECT_TRUE(f.ImageC->pixmap().isNull());
    const QStringList log = w->LogLines();
    const QString sharedPath = QDir::cleanPath(shared);
    EXPECT_TRUE(log.contains(QStringLiteral("Language file: ") + sharedPath +
                             QStringLiteral("/lang_en.ini")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Pictures: A.bmp from ") + sharedPath));
    EXPECT_TRUE(log.contains(QStringLiteral("Pictures: B.bmp from ") + working));
    EXPECT_EQ(log.filter(QStringLiteral("Pictures not found")).size(), 1);
    EXPECT_TRUE(log.filter(QStringLiteral("Pictures not found")).first().endsWith("C.bmp"));

    // The program's folder is writable here (as /usr/bin is for root); nothing goes there.
    QTest::mouseClick(f.Label_fernwave, Qt::LeftButton);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("安装"));
    EXPECT_FALSE(QFile::exists(QDir(bin).filePath(QStringLiteral("config.cfg"))));
    QFile config(QDir(user).filePath(QStringLiteral("config.cfg")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    // The saved file holds only the Form1 section with the new language code.
    EXPECT_EQ(config.readAll(), QByteArray("[Form1]\nLanguage=CHS\n"));
}

TEST_F(InstalledWindow, AFirstChoiceCreatesTheUserFolder) {
    // No config.cfg exists in this test, so only the user folder can receive one.
    TForm1& f = Start();
    // No settings yet: the Chinese file, as on every Chinese start, and nothing written.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("安装"));
    EXPECT_FALSE(QFile::exists(QDir(user).filePath(QStringLiteral("config.cfg"))));
    // The first switch is the first choice, which has to create the user folder before it can
    // write there.
    QTest::mouseClick(f.Label_fernwave, Qt::LeftButton);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Installed English"));
    EXPECT_FALSE(QFile::exists(QDir(bin).filePath(QStringLiteral("config.cfg"))));
    EXPECT_TRUE(QFile::exists(QDir(user).filePath(QStringLiteral("config.cfg"))));
    // Exactly one log line names the user's settings file.
    EXPECT_EQ(w->LogLines()
                  .filter(QStringLiteral("Settings are kept in ") +
                          QDir(user).filePath(QStringLiteral("config.cfg")))
                  .size(),
              1);
}

} // namespace
