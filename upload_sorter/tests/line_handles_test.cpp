// The handle table of the stored lines: every line's handle as the store gave it, with
// lines dropped alone, in runs, first and last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_handles.h"

namespace {

struct DropCase {
    const char* what;
    std::string lines;   // one character a stored line: '+' stored, '-' dropped
};

TEST(LineHandleTable, EveryLineKeepsTheHandleTheStoreGaveIt) {
    const DropCase cases[] = {
        {"none dropped", "++++++++"},
        {"the first dropped", "-+++"},
        {"the last dropped", "+++-"},
        {"all dropped", "----"},
        {"one run", "++---++"},
        {"runs and single drops", "+-+--+---+-+-"},
        {"alternating", "-+-+-+-+"},
        {"nothing stored", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineHandleTable table;
        table.append(7);   // what an earlier load left is cleared
        table.clear();
        std::vector<LineHandle> expected(1, 0);
        LineHandle given = 0;
        for (char kind : std::string(c.lines)) {
            const LineHandle handle = kind == '+' ? ++given : 0;
            table.append(handle);
            expected.push_back(handle);
        }
        ASSERT_EQ(table.count(), static_cast<std::int32_t>(c.lines.size()));
        for (std::size_t n = 0; n < expected.size(); ++n) EXPECT_EQ(table[n], expected[n]) << "line " << n;
        EXPECT_EQ(table[expected.size()], 0u);
        EXPECT_EQ(table[1u << 30], 0u);
    }
}

// A handle other than the one the store gives next never names another line's text:
// the line reads as dropped.
TEST(LineHandleTable, AHandleOutOfOrderReadsAsDropped) {
    LineHandleTable table;
    table.append(1);
    table.append(5);
    EXPECT_EQ(table[1], 1u);
    EXPECT_EQ(table[2], 0u);
}

}  // namespace
