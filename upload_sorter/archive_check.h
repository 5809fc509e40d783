// The archive test of a ZIP upload: every member read through with libzip, which checks
// each one's CRC, a slice of time at a time, so that the browser answers its keys
// meanwhile. One upload's test is open at a time; a test left for another one goes on
// later from the member it had reached. Memory is bounded (one read buffer, libzip's
// state for one member) and so is time (testTimeBudget an upload).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

inline constexpr std::chrono::seconds testTimeBudget{20};

enum class TestVerdict {
    ok,          // every member read whole, every CRC right
    damaged,     // a member (or the archive itself) cannot be read right
    untestable,  // none damaged, but a member cannot be tested (encrypted, a method libzip lacks)
    notTested,   // the archive is too large to open, or took longer than testTimeBudget
};

struct ArchiveTestResult {
    TestVerdict verdict = TestVerdict::ok;
    std::string member;   // the first bad member; "" when the archive itself is
    std::string reason;   // "CRC error", "truncated", "encrypted: cannot test", ...
};

// Where one upload's test stands between its slices.
struct ArchiveTestProgress {
    std::uint64_t nextMember = 0;              // members before it are read through
    std::chrono::steady_clock::duration spent{};
    ArchiveTestResult firstUntestable;         // member "" until one is met
    bool untestableSeen = false;
};

// Goes on with the test of the upload (a DOS path) until the deadline; true once it has
// its result. The upload is read through numbered file archiveTestFile.
bool testArchiveSlice(const std::string& path, ArchiveTestProgress& progress,
                      std::chrono::steady_clock::time_point deadline, ArchiveTestResult& result);
// Closes the test that is open, if any (its progress stays where its slices left it).
void closeArchiveTest();

// The result in the words that follow "Archive test: " ("OK", "damaged, GAME.EXE: CRC
// error").
std::string archiveTestWords(const ArchiveTestResult& result);

inline constexpr int archiveTestFile = 12;
