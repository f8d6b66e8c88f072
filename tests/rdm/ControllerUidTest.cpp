// The tool's own RDM UID: one per installation, always a usable prototype-range UID.

#include "rdm/ControllerUid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The manufacturer part, the top 16 of the 48 bits, must lie in 0x7FF0..0x7FFF, and the 32-bit
// device part must be neither 0 nor all ones. 200 different seeds must give 200 different UIDs,
// and one seed must always give the same UID.
TEST(ControllerUid, EachSeedGivesAUsablePrototypeUidAndSeedsDiffer) {
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 200; ++i) {
        const std::uint64_t uid =
            rdm::ControllerUidFromSeed("machine-" + std::to_string(i) + "/opt/novagate");
        const std::uint64_t maker = uid >> 32;
        EXPECT_GE(maker, 0x7FF0u);
        EXPECT_LE(maker, 0x7FFFu);
        EXPECT_NE(uid & 0xFFFFFFFF, 0u);
        EXPECT_NE(uid & 0xFFFFFFFF, 0xFFFFFFFFu);
        seen.insert(uid);
    }
    EXPECT_EQ(seen.size(), 200u) << "two installations must not share a UID";
    EXPECT_EQ(rdm::ControllerUidFromSeed("a"), rdm::ControllerUidFromSeed("a"))
        << "the same installation keeps its UID";
}

// Accepted text is four hex digits, a colon and eight hex digits, in either case. The range and
// device-part rules for generated UIDs apply to parsed ones too.
TEST(ControllerUid, OnlyAPrototypeUidThatIsNoBroadcastIsTakenFromTheSettings) {
    struct Case {
        const char* text;
        std::uint64_t uid; // 0: refused
    } cases[] = {
        {"7FF3:0012ABCD", 0x7FF30012ABCD},
        {"7fff:00000001", 0x7FFF00000001},
        {"8888:00000001", 0},
        {"7FF0:00000000", 0},
        {"7FF0:FFFFFFFF", 0},
        {"7FF0-00000001", 0},
        {"7FF0:0000001", 0},
        {"7FF0:0000000G", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        const auto parsed = rdm::ParseControllerUid(c.text);
        EXPECT_EQ(parsed.value_or(0), c.uid) << c.text;
    }
    // Setting a refused UID leaves the current one untouched.
    const std::uint64_t before = rdm::ControllerUid();
    rdm::SetControllerUid(0x888800000001); // outside the range: refused
    EXPECT_EQ(rdm::ControllerUid(), before);
}

} // namespace
