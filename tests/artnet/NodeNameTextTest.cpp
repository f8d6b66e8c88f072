// Names from ArtPollReply as the tree and the log show them: nothing in a name may start a
// log line of its own, hide text or reorder it.

#include "artnet/NodeNameText.h"

#include <gtest/gtest.h>

namespace {

TEST(NodeNameText, ControlsLineSeparatorsAndBidiOverridesAreEscaped) {
    struct Case {
        const char* what;
        std::string bytes;
        QString shown;
    };
    const Case cases[] = {
        {"plain ASCII", "Stage left", QStringLiteral("Stage left")},
        {"UTF-8 kept", "\xE8\x88\x9E\xE5\x8F\xB0 1", QStringLiteral("舞台 1")},
        {"line feed and carriage return", "a\nb\rc", QStringLiteral("a\\u000Ab\\u000Dc")},
        {"tab and DEL", "a\tb\x7F", QStringLiteral("a\\u0009b\\u007F")},
        {"C1 control NEL in UTF-8",
         "a\xC2\x85"
         "b",
         QStringLiteral("a\\u0085b")},
        {"C1 byte in a name that is not UTF-8", "a\x85\xE9", QStringLiteral("a\\u0085\u00E9")},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         QStringLiteral("a\\u2028b\\u2029")},
        {"right-to-left override",
         "abc\xE2\x80\xAE"
         "fdp.exe",
         QStringLiteral("abc\\u202Efdp.exe")},
        {"left-to-right embedding",
         "\xE2\x80\xAA"
         "x",
         QStringLiteral("\\u202Ax")},
        {"isolates",
         "\xE2\x81\xA6"
         "x\xE2\x81\xA9",
         QStringLiteral("\\u2066x\\u2069")},
        {"neighbours of the ranges stay", "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
         QStringLiteral("\u2027\u202F\u2065\u206A")},
    };
    for (const Case& c : cases) {
        const QString shown = artnet::NodeNameText(c.bytes);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_FALSE(shown.contains(QLatin1Char('\n'))) << c.what;
    }
}

} // namespace
