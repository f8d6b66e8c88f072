// What a screen reader is told about the log's text: applied to the text it was last told of,
// the changes give the text as it is now, whatever happened in between (lines appended,
// dropped past the capacity, the notice row put in or reworded, the box cleared), and lines
// kept are not sent again.

#include "ui/LogTextChanges.h"
#include "ui/LogLines.h"
#include "ui/LogText.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class LogTextChangesTest : public ::testing::Test {
protected:
    static constexpr int kCapacity = 3;

    void Append(int count, const QString& text = QString()) {
        for (int i = 0; i < count; ++i)
            lines.Append(text.isNull() ? QStringLiteral("line %1").arg(next++) : text);
        // As the box words it: only once lines were dropped.
        notice =
            lines.Dropped() > 0 ? QStringLiteral("dropped %1").arg(lines.Dropped()) : QString();
    }

    QString Now() const {
        const LogText text(lines, notice);
        return text.Mid(0, text.Length());
    }

    // Applies the changes to what the reader holds; returns the characters sent.
    qsizetype Apply(const std::vector<TextChange>& changes) {
        qsizetype sent = 0;
        for (const TextChange& change : changes) {
            EXPECT_GE(change.position, 0);
            EXPECT_LE(change.position + change.removed, reader.size());
            EXPECT_TRUE(change.removed > 0 || !change.inserted.isEmpty()) << "an empty change";
            reader.replace(change.position, change.removed, change.inserted);
            sent += change.inserted.size();
        }
        return sent;
    }

    qsizetype Tell() {
        const qsizetype sent = Apply(changes.Since(lines, notice));
        EXPECT_EQ(reader, Now());
        return sent;
    }

    LogLines lines{kCapacity};
    QString notice;
    LogTextChanges changes;
    QString reader; // the text as the screen reader holds it
    int next = 0;
};

TEST_F(LogTextChangesTest, TheReaderHoldsTheTextAfterEveryChange) {
    EXPECT_EQ(Tell(), 0) << "nothing yet";
    Append(1);
    Tell();
    Append(1);
    EXPECT_EQ(Tell(), QStringLiteral("\nline 1").size()) << "only the new line";
    EXPECT_EQ(Tell(), 0) << "nothing new";

    Append(2); // two dropped: the notice comes in front
    EXPECT_EQ(Tell(),
              QStringLiteral("dropped 1\n").size() + QStringLiteral("\nline 2\nline 3").size());
    Append(1); // the notice is reworded
    Tell();
    Append(kCapacity + 2); // nothing told of is left
    Tell();
    Append(1, QStringLiteral("")); // an empty line at the end
    Tell();

    Apply(changes.Cleared());
    lines.Clear();
    notice.clear();
    EXPECT_EQ(reader, QString());
    EXPECT_EQ(Tell(), 0) << "a cleared box says nothing more";
    Append(1, QStringLiteral("")); // one empty line is no text
    EXPECT_EQ(Tell(), 0);
    Append(2);
    Tell();
}

TEST_F(LogTextChangesTest, AfterNobodyWasToldTheNextTextIsTakenAsItIs) {
    Append(2);
    Tell();
    changes.Forget();
    Append(4); // a reader coming in now reads the text itself
    EXPECT_TRUE(changes.Since(lines, notice).empty());
    reader = Now();
    Append(1);
    Tell();

    changes.Forget();
    EXPECT_TRUE(changes.Cleared().empty()) << "what it held is not known";
    lines.Clear();
    notice.clear();
    Append(2);
    EXPECT_TRUE(changes.Since(lines, notice).empty());
    reader = Now();
    Append(1);
    Tell();
}

} // namespace
