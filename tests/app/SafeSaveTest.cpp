// Every save goes through one safe save: a user's files beside the target survive, the target
// keeps its permissions and its link, a failed save leaves the old file and no temporary file.
// And start-up reads only regular files: a named pipe in place of one never holds it.

#include "files/SafeSave.h"
#include "app/ProfileFile.h"
#include "common/FileSizeLimit.h"
#include "common/TestWindow.h"
#include "dmx/ShowFile.h"
#include "firmware/FirmwareImage.h"
#include "rdm/PatchListFile.h"
#include "ui/LogView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads in binary mode, with no newline translation, so the comparison sees the exact bytes on
// disk.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of this statement, so the bytes are written
// before the next step reads or saves the file.
void WriteAll(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Directory order is unspecified, so the names are sorted; tests then compare the whole listing,
// including any leftover temporary file, with a sorted expected list.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One save path under test: a label for failure messages, the file name to create in a fresh
// folder, and the call that saves there.
struct Saver {
    const char* what;
    const char* target;
    std::function<std::string(const fs::path&)> save; // empty text: saved
};

// Shared by the image and show-file savers; the content only has to differ from "old".
const Bytes kImage(1000, 0x5A);
const std::vector<patch::PatchRow> kRows = {{0x123456789ABCull, 0, 1, 2}};

// The first test runs the same checks over each entry here.
const Saver kSavers[] = {
    {"patch list", "keep.NOVAGATE",
     [](const fs::path& p) { return patch::SavePatchListFile(p, kRows); }},
    {"image", "keep.wd", [](const fs::path& p) { return firmware::SaveImageFile(p, kImage); }},
    {"show file", "fernwave.show",
     [](const fs::path& p) {
         // This call reports through an out parameter, so the lambda returns that text, which
         // matches the other savers' shape: empty on success.
         std::string error;
         dmx::ReplaceFileContents(p, kImage, &error);
         return error;
     }},
    {"config.cfg", "config.cfg",
     [](const fs::path& p) { return profile::WriteString(p, "General", "IP", "1"); }},
};

TEST(SafeSave, EverySaveLeavesTheUsersFilesOfTemporaryLookingNamesAlone) {
    for (const Saver& saver : kSavers) {
        // A fresh folder for each saver, so the final listing sees only this saver's files.
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        const fs::path target = folder / saver.target;
        // What the saves used to take as their temporary file, and near misses.
        const std::string name = saver.target;
        // For "config.cfg" these are config.cfg.tmp, .config.cfg.tmp, config.cfg.tmp0 and
        // .config.cfg.tmp1. A save that wrote to or renamed over any of them would change that
        // file's text or drop it from the listing.
        const std::vector<std::string> users = {name + ".tmp", "." + name + ".tmp", name + ".tmp0",
                                                "." + name + ".tmp1"};
        for (const std::string& user : users)
            WriteAll(folder / user, "the user's own " + user);
        WriteAll(target, "old");

        // ASSERT ends the test at the first failing saver, because the checks below assume the
        // save took place.
        ASSERT_EQ(saver.save(target), "") << saver.what;
        EXPECT_NE(ReadAll(target), "old") << saver.what;
        for (const std::string& user : users)
            EXPECT_EQ(ReadAll(folder / user), "the user's own " + user) << saver.what;
        // The expected listing is the four user files plus the target, five names in all; any
        // extra name is a temporary file left behind.
        std::vector<std::string> expected = users;
        expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(folder), expected) << saver.what << ": no temporary file is left";
    }
}

TEST(SafeSave, TheTargetKeepsItsPermissionsAndItsLink) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const fs::path real = folder / "real.NOVAGATE";
    WriteAll(real, "old");
    ::chmod(real.c_str(), 0640);
    // The link target is relative, so it resolves within the same folder.
    fs::create_symlink("real.NOVAGATE", folder / "link.NOVAGATE");

    // The save goes through the link. The checks below require that the link is still a link, that
    // the real file holds the new text, and that its mode is still 0640.
    ASSERT_EQ(files::SafeSave(folder / "link.NOVAGATE", std::string_view("new")), "");
    EXPECT_TRUE(fs::is_symlink(folder / "link.NOVAGATE")) << "the link stays a link";
    EXPECT_EQ(ReadAll(real), "new");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask drops the file-type bits, so only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A link to a file that does not exist yet creates it.
    fs::create_symlink("later.NOVAGATE", folder / "dangling.NOVAGATE");
    ASSERT_EQ(files::SafeSave(folder / "dangling.NOVAGATE", std::string_view("x")), "");
    EXPECT_EQ(ReadAll(folder / "later.NOVAGATE"), "x");
}

TEST(SafeSave, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const fs::path target = folder / "show";
    WriteAll(target, "old");
    std::string error;
    {
        // The limit object lives only inside this block, so the reads below run without it. The
        // 1000-byte save is made under a limit of 100.
        const FileSizeLimit full(100);
        error = files::SafeSave(target, std::string(1000, 'n'));
    }
    EXPECT_NE(error, "");
    EXPECT_EQ(ReadAll(target), "old");
    // A listing of only "show" means the failed save removed whatever it had written beside the
    // target.
    EXPECT_EQ(Names(folder), std::vector<std::string>{"show"});

    ::mkfifo((folder / "pipe").c_str(), 0600);
    // Opening a FIFO for writing blocks while no reader is present, so the save must return an
    // error that names the pipe.
    EXPECT_NE(files::SafeSave(folder / "pipe", std::string_view("x")).find("named pipe"),
              std::string::npos);
}

// --- start-up -------------------------------------------------------------------------------

TEST(StartUpFiles, ANamedPipeInPlaceOfAFileIsSaidAndNeverWaitedOn) {
    const struct {
        const char* pipe;
        const char* config; // written first when not empty
    } cases[] = {
        {"fernwave.show", ""},
        {"config.cfg", ""},
        {"lang_ch.ini", "[Form1]\r\nLanguage=CHS\r\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // An empty config string is false at its first character. Only the language-file case
        // writes config.cfg; it selects CHS, the language whose file name is the pipe here.
        if (*c.config)
            WriteAll(dir.filePath(QStringLiteral("config.cfg")).toStdString(), c.config);
        const QString pipe = dir.filePath(QString::fromLatin1(c.pipe));
        // ASSERT, because without the pipe the case would pass without testing anything.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        TForm1::Options options = LoopbackOptions(dir);
        TestWindow w(options); // would block here, waiting for a writer
        // The log lines must mention both the pipe's path and "named pipe"; exactly one such line
        // is expected. On failure the message pane is printed.
        const QStringList said = w.LogLines().filter(pipe).filter(QStringLiteral("named pipe"));
        EXPECT_EQ(said.size(), 1) << c.pipe << "\n" << w->Message->toPlainText().toStdString();
    }
}

} // namespace
