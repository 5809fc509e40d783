// The free-space text of the target directory picker.
#include "sortdesk.h"

#include <gtest/gtest.h>

// Lengths divisible by three (999, 123456) must gain no leading comma, and empty text stays empty.
TEST(Picker, GroupThousandsPutsACommaBeforeEachGroupOfThree) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"7", "7"}, {"999", "999"}, {"1000", "1,000"}, {"123456", "123,456"},
        {"1234567", "1,234,567"}, {"2147483647", "2,147,483,647"},
    };
    // Streaming digits names the failing case, since the loop carries on.
    for (const auto& [digits, grouped] : cases) EXPECT_EQ(groupThousands(digits), grouped) << digits;
}
