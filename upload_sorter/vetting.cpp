// The checks of the uploads, scheduled in slices: each slice first looks after the
// scanner (a scan that ended is taken in, the next one started), then gives the
// processor's checks of one upload after another its time, the upload shown first,
// then the ones after it in the listing, then the ones before.
#include "vetting.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>

#include "archive_check.h"
#include "browse.h"
#include "dosfiles.h"
#include "same_contents.h"
#include "scanner.h"
#include "screen.h"
#include "sortdesk.h"
#include "upload_kind.h"

namespace {

using Clock = std::chrono::steady_clock;

// A key waits for at most the rest of a slice (and the one piece of work that ends it):
// short slices keep the keys as quick as without the checks.
constexpr auto sliceTime = std::chrono::microseconds(500);
constexpr int lookFile = 11;
// How often the last scans are looked at before the move phase.
constexpr int scanPollMs = 20;

enum class Check : std::uint8_t { none, pending, done };

struct EntryChecks {
    std::string path;   // the upload, as it was checked
    Check archive = Check::none, contents = Check::none, scan = Check::none;
    ArchiveTestProgress archiveProgress;
    ArchiveTestResult archiveResult;
    ContentsProgress contentsProgress;
    std::string sameAs;
    ScanResult scanResult;
    std::uint32_t version = 0;   // changes with every finding (never the same twice)
};

// By entry, in `state`.
constexpr std::uint8_t looked = 1, processorDone = 2, scanDone = 4;

struct Vetting {
    bool running = false;
    bool scanner = false;
    std::unordered_map<int, EntryChecks> checks;   // of the entries looked at
    std::vector<std::uint8_t> state;
    int processorLeft = 0, scansLeft = 0;           // entries whose checks are not done
    int processorCursor = 1, scanCursor = 1;        // where the walks through the entries stand
    int lastShown = 0;
    int scanEntry = 0;                              // whose scan runs
    bool boardSized = false;
    std::uint32_t changes = 0;
};

Vetting vet;

void changed(EntryChecks& checks) { checks.version = ++vet.changes; }

int entryCount() { return static_cast<int>(vet.state.size()) - 1; }

void markDone(int entry, std::uint8_t which) {
    std::uint8_t& state = vet.state[static_cast<std::size_t>(entry)];
    if ((state & which) != 0) return;
    state |= which;
    if (which == processorDone) --vet.processorLeft;
    if (which == scanDone) --vet.scansLeft;
}

// Where the entry's upload is now: an unlisted one where it was found, a listed one in
// the upload directory of the control directory shown.
std::string uploadPathOfEntry(int entry) { return uploadPathOf(uploadEntry(entry)); }

// What there is to check of the entry's upload, looked at once.
EntryChecks& lookAt(int entry) {
    std::uint8_t& state = vet.state[static_cast<std::size_t>(entry)];
    if ((state & looked) != 0) return vet.checks[entry];
    state |= looked;
    const UploadEntry upload = uploadEntry(entry);
    const std::string name = fileNameOf(upload.line);
    const std::string path = uploadPathOf(upload);
    EntryChecks checks;
    checks.path = path;
    changed(checks);
    if (isPlainName(name) && plain_file(path) != 0) {
        close_files({lookFile});
        open_file(path, lookFile, 0, mode_input);
        if (file_error_code() == 0) {
            const std::int32_t length = file_length(lookFile);
            std::string start(std::min<std::uint32_t>(static_cast<std::uint32_t>(length), uploadStartBytes), '\0');
            read_bytes(lookFile, start);
            const UploadKind kind =
                uploadTypeOf(name, start, lookFile, static_cast<std::uint32_t>(std::max<std::int32_t>(length, 0))).kind;
            if (kind == UploadKind::zip || kind == UploadKind::selfExtractingZip) checks.archive = Check::pending;
            if (length > 0) checks.contents = Check::pending;
            if (vet.scanner) checks.scan = Check::pending;
        }
        close_files({lookFile});
    }
    if (checks.archive == Check::none && checks.contents == Check::none) markDone(entry, processorDone);
    if (checks.scan == Check::none) markDone(entry, scanDone);
    return vet.checks[entry] = std::move(checks);
}

// The shown entry's upload is another file now (a control directory of another upload
// directory): its checks start again.
void checkAgainIfMoved(int entry) {
    if ((vet.state[static_cast<std::size_t>(entry)] & looked) == 0) return;
    const auto found = vet.checks.find(entry);
    if (found == vet.checks.end() || found->second.path == uploadPathOfEntry(entry)) return;
    if (vet.scanEntry == entry) {
        stopScan();
        vet.scanEntry = 0;
    }
    vet.checks.erase(found);
    std::uint8_t& state = vet.state[static_cast<std::size_t>(entry)];
    if ((state & processorDone) != 0) ++vet.processorLeft;
    if (vet.scanner && (state & scanDone) != 0) ++vet.scansLeft;
    state = vet.scanner ? 0 : scanDone;
    ++vet.changes;
}

void recordScan(int entry, const ScanResult& result) {
    const auto found = vet.checks.find(entry);
    markDone(entry, scanDone);
    if (found == vet.checks.end()) return;
    found->second.scanResult = result;
    found->second.scan = Check::done;
    changed(found->second);
    if (result.outcome == ScanOutcome::found) holdFlaggedEntry(entry);
}

// The next entry whose check `done` is not, from the cursor on (round the listing).
int nextEntry(int& cursor, std::uint8_t done, int left) {
    if (left <= 0) return 0;
    for (int steps = 0; steps < entryCount(); ++steps, ++cursor) {
        if (cursor < 1 || cursor > entryCount()) cursor = 1;
        if ((vet.state[static_cast<std::size_t>(cursor)] & done) == 0) return cursor;
    }
    return 0;
}

bool pendingFor(int entry, std::uint8_t done) {
    return entry >= 1 && entry <= entryCount() && (vet.state[static_cast<std::size_t>(entry)] & done) == 0;
}

// The scan that ended is taken in, and the next one started (at most one start, or one
// scanner that could not start, a slice).
void tendScans(int shown, Clock::time_point deadline) {
    if (vet.scanEntry != 0) {
        ScanResult result;
        if (!scanEnded(result)) return;
        recordScan(vet.scanEntry, result);
        vet.scanEntry = 0;
    }
    while (vet.scansLeft > 0 && Clock::now() < deadline) {
        const int entry = pendingFor(shown, scanDone) ? shown : nextEntry(vet.scanCursor, scanDone, vet.scansLeft);
        if (entry == 0) return;
        EntryChecks& checks = lookAt(entry);
        if (checks.scan != Check::pending) {
            markDone(entry, scanDone);
            continue;
        }
        ScanResult result;
        if (startScan(checks.path, result)) vet.scanEntry = entry;
        else recordScan(entry, result);
        return;
    }
}

// The archive test, then the comparison with the board, until the deadline.
void checkOnProcessor(int entry, EntryChecks& checks, Clock::time_point deadline) {
    if (checks.archive == Check::pending) {
        if (testArchiveSlice(checks.path, checks.archiveProgress, deadline, checks.archiveResult)) {
            checks.archive = Check::done;
            changed(checks);
        }
        return;
    }
    if (checks.contents == Check::pending) {
        if (!vet.boardSized) {
            vet.boardSized = sizeBoardSlice(deadline);
            return;
        }
        if (compareContentsSlice(checks.path, checks.contentsProgress, deadline, checks.sameAs)) {
            checks.contents = Check::done;
            changed(checks);
        }
        return;
    }
    markDone(entry, processorDone);
}

std::string scanLabel(const ScanResult& result) {
    return result.outcome == ScanOutcome::failed ? "Scanner failed: " : "Scanner: ";
}

}  // namespace

void startVetting() {
    vet = Vetting{};
    vet.running = true;
    vet.scanner = scannerSet();
    const int count = std::max(0, offeredCount());
    vet.state.assign(static_cast<std::size_t>(count) + 1, 0);
    vet.state[0] = looked | processorDone | scanDone;
    vet.processorLeft = count;
    vet.scansLeft = vet.scanner ? count : 0;
    if (!vet.scanner)
        for (std::size_t k = 1; k < vet.state.size(); ++k) vet.state[k] = scanDone;
}

VetWork vetSlice(int shown) {
    if (!vet.running) return VetWork::none;
    const Clock::time_point deadline = Clock::now() + sliceTime;
    if (shown >= 1 && shown <= entryCount()) {
        if (shown != vet.lastShown) {
            vet.processorCursor = vet.scanCursor = shown + 1;
            vet.lastShown = shown;
        }
        checkAgainIfMoved(shown);
    }
    if (vet.scanner) tendScans(shown, deadline);
    while (Clock::now() < deadline) {
        const int entry =
            pendingFor(shown, processorDone) ? shown : nextEntry(vet.processorCursor, processorDone, vet.processorLeft);
        if (entry == 0) break;
        checkOnProcessor(entry, lookAt(entry), deadline);
    }
    if (vet.processorLeft > 0 || (vet.scansLeft > 0 && vet.scanEntry == 0)) return VetWork::busy;
    return vet.scanEntry != 0 ? VetWork::waiting : VetWork::none;
}

void lookAtUpload(int entry) {
    if (!vet.running || entry < 1 || entry > entryCount()) return;
    checkAgainIfMoved(entry);
    lookAt(entry);
}

std::uint32_t findingsVersion(int entry) {
    const auto found = vet.checks.find(entry);
    return found == vet.checks.end() ? 0 : found->second.version;
}

std::vector<Finding> entryFindings(int entry, bool everything) {
    std::vector<Finding> findings;
    const auto found = vet.checks.find(entry);
    if (found == vet.checks.end()) return findings;
    const EntryChecks& checks = found->second;
    // Once the checks have stopped (the move phase), one that did not end was not made.
    const std::string checking = vet.running ? "checking..." : "not made";
    if (checks.archive == Check::pending) findings.push_back({"Archive test: ", checking});
    if (checks.archive == Check::done) {
        const TestVerdict verdict = checks.archiveResult.verdict;
        findings.push_back({"Archive test: ", archiveTestWords(checks.archiveResult),
                            verdict == TestVerdict::damaged || verdict == TestVerdict::untestable});
    }
    if (checks.contents == Check::pending) findings.push_back({"Same contents: ", checking});
    if (checks.contents == Check::done && !checks.sameAs.empty())
        findings.push_back({"Same contents as: ", upperCase(checks.sameAs)});
    if (checks.scan == Check::pending) findings.push_back({"Scanner: ", checking});
    if (checks.scan == Check::done && (everything || checks.scanResult.outcome != ScanOutcome::clean))
        findings.push_back({scanLabel(checks.scanResult), checks.scanResult.words,
                            checks.scanResult.outcome != ScanOutcome::clean});
    return findings;
}

std::string holdReason(int entry) {
    if (!heldByScanner(entry)) return {};
    const auto found = vet.checks.find(entry);
    if (found == vet.checks.end() || found->second.scan != Check::done) return {};
    return scanLabel(found->second.scanResult) + found->second.scanResult.words;
}

void finishVetting() {
    if (!vet.running) return;
    closeArchiveTest();
    closeContentsCompare();
    while (vet.scanner && (vet.scansLeft > 0 || vet.scanEntry != 0)) {
        write_screen(" Scanning the uploads before they are moved: " + number_text(vet.scansLeft) + " left" +
                         std::string(80, ' '),
                     25, 1, attrBar);
        tendScans(0, Clock::now() + sliceTime);
        if (vet.scanEntry == 0) continue;
        // Keys typed ahead do not hurry the scanner: the wait is the scanner's.
        if (key_waiting(scanPollMs) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(scanPollMs));
    }
    stopVetting();
}

void stopVetting() {
    closeArchiveTest();
    closeContentsCompare();
    stopScan();
    vet.scanEntry = 0;
    vet.running = false;
}
