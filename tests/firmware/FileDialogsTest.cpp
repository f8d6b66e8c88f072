// Filter texts and the default extension of the save dialogs.

#include "firmware/FileDialogs.h"

#include <gtest/gtest.h>

// Each "text|patterns" pair becomes "text (patterns)", with semicolons turned into spaces, and
// several pairs are joined by ";;".
TEST(FileDialogs, FilterTextsBecomeQtFilters) {
    EXPECT_EQ(QtFileFilter(QStringLiteral("fernwave*.wd|*.wd;*.bin")),
              QStringLiteral("fernwave*.wd (*.wd *.bin)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("a|*.a|b|*.b;*.c")),
              QStringLiteral("a (*.a);;b (*.b *.c)"));
}

// An accepted extension is matched case by case, so ".WD" does not count for ".wd" and gets the
// default added; a dot in a folder name such as "dir.v2" is not taken as the file's extension.
TEST(FileDialogs, DefaultExtensionUnlessTheNameHasAnAcceptedOne) {
    const QStringList wd{QStringLiteral(".wd")};
    // Both spellings are listed, so "y.iap" keeps its name while a name without one gets ".IAP".
    const QStringList iap{QStringLiteral(".IAP"), QStringLiteral(".iap")};
    const struct {
        const char* name;
        const char* ext;
        QStringList accepted;
        const char* result;
    } cases[] = {
        {"NOVAGATE V1.0.0", "wd", wd, "NOVAGATE V1.0.0.wd"}, // ".0" is not an image extension
        {"/tmp/x.wd", "wd", wd, "/tmp/x.wd"},
        {"/tmp/x.WD", "wd", wd, "/tmp/x.WD.wd"}, // would load back as a plain image
        {"D-EDI V1.00", "IAP", iap, "D-EDI V1.00.IAP"},
        {"/tmp/y.iap", "IAP", iap, "/tmp/y.iap"},
        {"/tmp/dir.v2/z", "IAP", iap, "/tmp/dir.v2/z.IAP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            WithDefaultExtension(QString::fromUtf8(c.name), QString::fromUtf8(c.ext), c.accepted),
            QString::fromUtf8(c.result))
            << c.name;
}

// Open answers come from openAnswers in order; an empty queue returns an empty list, as a cancel,
// and every call's options are recorded either way.
TEST(FileDialogs, ScriptedDialogsAnswerInOrderAndRecordRequests) {
    ScriptedFileDialogs dialogs;
    dialogs.openAnswers = {{QStringLiteral("/a.bin")}};
    EXPECT_EQ(dialogs.Open(nullptr, {.filter = QStringLiteral("f|*.bin")}),
              QStringList{QStringLiteral("/a.bin")});
    EXPECT_TRUE(dialogs.Open(nullptr, {.filter = QStringLiteral("g|*.x")})
                    .isEmpty()); // nothing left: cancel
    // Save with no answers queued also cancels, yet is still recorded in saveRequests.
    EXPECT_TRUE(dialogs.Save(nullptr, {}).isEmpty());
    ASSERT_EQ(dialogs.openRequests.size(), 2u);
    EXPECT_EQ(dialogs.openRequests[1].filter, QStringLiteral("g|*.x"));
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
}
