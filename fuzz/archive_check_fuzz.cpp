// SORTDESK's archive test (testArchiveSlice through sortdesk_core and libzip) over
// arbitrary bytes given as an upload: it always comes to a result within its time
// budget, in slices that end on time, and says why whenever the result is not OK.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_start();
    fuzz_write_file("UP.ZIP", std::string_view(reinterpret_cast<const char*>(bytes), size));
    using Clock = std::chrono::steady_clock;
    ArchiveTestProgress progress;
    ArchiveTestResult result;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(500);
        const bool done = testArchiveSlice("C:\\UP.ZIP", progress, deadline, result);
        if (done) break;
        if (Clock::now() - start > testTimeBudget + std::chrono::seconds(5)) fuzz_fail("no result within the budget");
    }
    closeArchiveTest();
    if (result.verdict != TestVerdict::ok && result.reason.empty())
        fuzz_fail("a result other than OK without a reason");
    if (result.verdict == TestVerdict::ok && !(result.member.empty() && result.reason.empty()))
        fuzz_fail("OK with a member or a reason");
    if (archiveTestWords(result).empty()) fuzz_fail("a result without words");
    return 0;
}
