/*
 * These tests cover a reader and writer for INI-style profile text that works on raw bytes. Find,
 * GetString and GetInt look values up in a string. SetString returns the text with one value
 * changed and every other byte kept, and CheckWrite refuses names and values that would change the
 * line structure. ReadFile and WriteString apply the same rules to files on disk, and a fixture
 * gives each test its own temporary folder. Every table row streams its name or value into the
 * failure message, so a failing row identifies itself.
 */
#include "app/ProfileFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

// `expected` as nullopt means the key is absent, which is different from a present key with an
// empty value ("").
struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

// A later section with the same name, in any case, is searched too: "[a]" supplies y=3 for "A".
// Bytes outside ASCII are returned unchanged, without any decoding.
TEST(ProfileFile, FindFollowsTheProfileRules) {
    const ReadCase cases[] = {
        {"lf", "[General]\nIP=3\n", "General", "IP", "3"},
        {"crlf leaves no carriage return", "[General]\r\nIP=3\r\n", "General", "IP", "3"},
        {"names ignore case", "[gEnErAl]\r\nip=3\r\n", "General", "IP", "3"},
        {"utf-8 byte-order mark", "\xEF\xBB\xBF[General]\r\nIP=7\r\n", "General", "IP", "7"},
        {"keys before any section belong to none", "IP=9\n[General]\nX=1\n", "General", "IP",
         std::nullopt},
        {"first duplicate key wins", "[General]\nIP=1\nIP=2\n", "General", "IP", "1"},
        {"later section of the same name", "[A]\nx=1\n[B]\ny=2\n[a]\ny=3\n", "A", "y", "3"},
        {"spaces around '=' and the name", "[ General ]\n  IP   =  12  \n", "General", "IP", "12"},
        {"one pair of quotes removed", "[S]\nk=\"a b\"\n", "S", "k", "a b"},
        {"value with '='", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"empty value", "[S]\nk=\n", "S", "k", ""},
        {"last line without line end", "[S]\nk=v", "S", "k", "v"},
        {"missing key", "[General]\nIP=3\n", "General", "Port", std::nullopt},
        {"missing section", "[General]\nIP=3\n", "Form1", "IP", std::nullopt},
        {"key of another section", "[General]\n[Form1]\nIP=3\n", "General", "IP", std::nullopt},
        {"empty file", "", "General", "IP", std::nullopt},
        {"gbk bytes pass through", "[Form1]\nLabel1=\xC1\xAC\xBD\xD3IP:\n", "Form1", "label1",
         "\xC1\xAC\xBD\xD3IP:"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(profile::Find(c.text, c.section, c.key), c.expected) << c.name;
    // GetString returns the default when the key is absent.
    EXPECT_EQ(profile::GetString("", "S", "k", "CHS"), "CHS");
}

// Values may have surrounding spaces and one sign, or a 0x/0X hex prefix. Hex is read as 32
// unsigned bits, so 0xFFFFFFFF gives -1, while 0x100000000 and decimal 2147483648 do not fit and
// give the default. Any leftover character also gives the default.
TEST(ProfileFile, IntegersAreDecimalOrHexElseTheDefault) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"12", 12},
        {" 7 ", 7},
        {"-1", -1},
        {"+5", 5},
        {"0x1F", 31},
        {"0X10", 16},
        {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"abc", -99},
        {"12abc", -99},
        {"", -99},
        {"0x", -99},
        {"0xG1", -99},
        {"2147483648", -99},
        {"0x100000000", -99},
        {"+-1", -99},
        {"1.5", -99},
        {"-", -99},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(profile::GetInt("[S]\nk="s + value + "\n", "S", "k", -99), expected) << value;
    // A missing key returns the caller's default, here 42.
    EXPECT_EQ(profile::GetInt("[S]\n", "S", "k", 42), 42);
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// Only the value bytes change. Indentation, spacing, the byte-order mark and line ends stay as
// they were. A new key goes after the section's last non-blank line and takes the line end of the
// file's earlier lines. A new section, or a new file, is written with CRLF. Each result is read
// back with Find.
TEST(ProfileFile, WriteChangesOneKeyAndKeepsEveryOtherByte) {
    const WriteCase cases[] = {
        {"replace in place, crlf", "[General]\r\nIP=0\r\n[Form1]\r\nLanguage=CHS\r\n", "form1",
         "LANGUAGE", "ENU", "[General]\r\nIP=0\r\n[Form1]\r\nLanguage=ENU\r\n"},
        {"spacing around the value kept", "[General]\n  ip  =  0  \n", "General", "IP", "1",
         "[General]\n  ip  =  1  \n"},
        {"empty value", "[General]\nIP=\nX=1\n", "General", "IP", "4", "[General]\nIP=4\nX=1\n"},
        {"first duplicate only", "[General]\nIP=1\nIP=2\n", "General", "IP", "9",
         "[General]\nIP=9\nIP=2\n"},
        {"keys before sections untouched", "IP=5\n[General]\nIP=0\n", "General", "IP", "1",
         "IP=5\n[General]\nIP=1\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[General]\nIP=0\n", "General", "IP", "2",
         "\xEF\xBB\xBF[General]\nIP=2\n"},
        {"new key after the section's last line, lf", "[General]\nIP=0\n\n[Other]\nx=1\n",
         "General", "New", "5", "[General]\nIP=0\nNew=5\n\n[Other]\nx=1\n"},
        {"new key in a section ending the file", "; note\r\n[Form1]", "Form1", "Language", "ENU",
         "; note\r\n[Form1]\r\nLanguage=ENU"},
        {"new key in a last section ending in a carriage return alone", "[General]\r\n[Form1]\r",
         "Form1", "Language", "ENU", "[General]\r\n[Form1]\r\nLanguage=ENU"},
        {"new section after a carriage return alone", "[General]\r\nIP=0\r", "Form1", "Language",
         "ENU", "[General]\r\nIP=0\r\n[Form1]\r\nLanguage=ENU\r\n"},
        {"new section after a last line without line end", "[General]\r\nIP=0", "Form1", "Language",
         "ENU", "[General]\r\nIP=0\r\n[Form1]\r\nLanguage=ENU\r\n"},
        {"new file", "", "Form1", "Language", "ENU", "[Form1]\r\nLanguage=ENU\r\n"},
        {"gbk text elsewhere kept", "[Form1]\nLabel1=\xC1\xAC\xBD\xD3IP:\nLanguage=CHS\n", "Form1",
         "Language", "ENU", "[Form1]\nLabel1=\xC1\xAC\xBD\xD3IP:\nLanguage=ENU\n"},
    };
    for (const WriteCase& c : cases) {
        // An empty string from CheckWrite means the write is allowed. Asserting it first keeps
        // every row a write the writer accepts.
        ASSERT_EQ(profile::CheckWrite(c.section, c.key, c.value), "") << c.name;
        const std::string after = profile::SetString(c.before, c.section, c.key, c.value);
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_EQ(profile::Find(after, c.section, c.key), c.value) << c.name;
    }
}

// Each row is refused with a non-empty message. The reasons are a line break in the key or value,
// ']' in the section, '=' in the key, an empty name, a leading space, or '[' at the start of a
// key.
TEST(ProfileFile, WritesThatWouldBreakTheFileAreRefused) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"General", "IP\n[Form1]", "1"},
        {"General", "IP", "1\r\nLanguage=ENU"},
        {"Gen]eral", "IP", "1"},
        {"General", "I=P", "1"},
        {"General", "", "1"},
        {"", "IP", "1"},
        {"General", " IP", "1"},
        {"General", "[IP", "1"},
    };
    for (const auto& [section, key, value] : cases)
        EXPECT_NE(profile::CheckWrite(section, key, value), "") << section << "/" << key;
}

// Contents and Put use binary mode so CR bytes reach the file and come back unchanged. The
// QTemporaryDir is removed with the fixture.
class ProfileFiles : public ::testing::Test {
protected:
    std::filesystem::path Path(const char* name) const {
        return std::filesystem::path(dir.path().toStdString()) / name;
    }
    static std::string Contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Put(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Counts the entries in the temporary folder, which shows whether a write left an extra file
    // behind.
    std::size_t EntriesInDir() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}));
    }
    QTemporaryDir dir;
};

// A missing file reads as not existing, with no error. Writes then create it in CRLF form, and the
// third write replaces IP=1 in place rather than adding a line.
TEST_F(ProfileFiles, MissingFileReadsAsAbsentAndAWriteCreatesIt) {
    const auto path = Path("config.cfg");
    const profile::FileText missing = profile::ReadFile(path);
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.error, "");

    ASSERT_EQ(profile::WriteString(path, "General", "IP", "1"), "");
    ASSERT_EQ(profile::WriteString(path, "Form1", "Language", "ENU"), "");
    ASSERT_EQ(profile::WriteString(path, "General", "IP", "2"), "");
    EXPECT_EQ(Contents(path), "[General]\r\nIP=2\r\n[Form1]\r\nLanguage=ENU\r\n");
    EXPECT_EQ(EntriesInDir(), 1u) << "no temporary file may stay behind";
}

// In each case the write fails and the path is left as it was. The folder ends with 2 entries, the
// oversized file and the directory, so no temporary file or missing parent folder was created.
TEST_F(ProfileFiles, AFileThatCannotBeReadIsNeverOverwritten) {
    const auto big = Path("config.cfg");
    const std::string huge(profile::kMaxFileSize + 1, 'x');
    Put(big, huge);
    EXPECT_NE(profile::ReadFile(big).error, "");
    EXPECT_NE(profile::WriteString(big, "General", "IP", "1"), "");
    EXPECT_EQ(Contents(big), huge);

    const auto folder = Path("folder.cfg");
    std::filesystem::create_directory(folder);
    EXPECT_NE(profile::WriteString(folder, "General", "IP", "1"), "");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    EXPECT_NE(profile::WriteString(Path("no-such-folder/config.cfg"), "General", "IP", "1"), "");
    EXPECT_EQ(EntriesInDir(), 2u);
}

// The link is still a link afterwards, and the new value is in the file it points to.
TEST_F(ProfileFiles, AWriteThroughALinkChangesItsTarget) {
    const auto target = Path("real.cfg");
    const auto link = Path("config.cfg");
    Put(target, "[General]\nIP=0\n");
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(profile::WriteString(link, "General", "IP", "3"), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Contents(target), "[General]\nIP=3\n");
}

} // namespace
