// How long each of SORTDESK's checks of an upload takes, run as the entry browser runs
// them (slices of 0.5 ms until each has its result), on a board made by
// bench/sortdesk_checks.sh:
//   sortdesk_check_times NODE-DIRECTORY UPLOAD      (DOS names; DOS_DRIVES maps the drives)
// With SORTDESK_SCAN set, the scan too. Prints the milliseconds of the board's sizes, the
// archive test, the comparison with the board and the scan, and what each found.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "archive_check.h"
#include "dosfiles.h"
#include "same_contents.h"
#include "scanner.h"
#include "sortdesk.h"
#include "vetting.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Clock::time_point slice() { return Clock::now() + std::chrono::microseconds(500); }

}  // namespace

int main(int argc, char** argv) {
    console_start(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: sortdesk_check_times NODE-DIRECTORY UPLOAD\n");
        return 2;
    }
    const std::string upload = argv[2];
    sortdesk.config.nodeHomeDir = argv[1];
    readDirmast();
    loadControlDirectory();
    readBoard();

    Clock::time_point start = Clock::now();
    while (!sizeBoardSlice(slice())) {
    }
    const double sizes = msSince(start);

    start = Clock::now();
    ArchiveTestProgress progress;
    ArchiveTestResult result;
    while (!testArchiveSlice(upload, progress, slice(), result)) {
    }
    const double test = msSince(start);

    start = Clock::now();
    ContentsProgress contents;
    std::string sameAs;
    while (!compareContentsSlice(upload, contents, slice(), sameAs)) {
    }
    const double same = msSince(start);

    double scan = 0;
    ScanResult scanResult;
    if (scannerSet()) {
        start = Clock::now();
        if (startScan(upload, scanResult))
            while (!scanEnded(scanResult)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scan = msSince(start);
    }
    std::printf("%.1f %.1f %.1f %.1f\n", sizes, test, same, scan);
    std::printf("Archive test: %s\nSame contents as: %s\nScanner: %s\n", archiveTestWords(result).c_str(),
                sameAs.c_str(), scanResult.words.c_str());
    return 0;
}
