// The checks of every upload before it is filed: the archive test of a ZIP upload, the
// same contents as a file anywhere on the board, and the sysop's virus scanner. They
// run in slices of a few milliseconds while the program waits for a key (waitKey), the
// upload shown first, then those after it, then those before; a slice ends as soon as
// its time is up, so keys are answered as fast as without them. What they find is kept
// by entry and shown on the entry screen and in the upload view.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// One finding, as a row shows it: "Archive test: " and "OK".
struct Finding {
    std::string label;
    std::string words;
    bool alarm = false;   // something the sysop should look at (damaged, flagged, failed)
};

// Every check queued, after readBoard, before the first entry is shown.
void startVetting();
enum class VetWork {
    none,      // nothing left to do
    waiting,   // only a scanner runs: look again a little later
    busy,      // more checks wait for the processor
};
// Checks for a few milliseconds, those of the upload of entry `shown` first.
VetWork vetSlice(int shown);
// Looks at once at what there is to check of the entry's upload (before its screen is
// first drawn, so that the screen says "checking..." from the start).
void lookAtUpload(int entry);
// Bumped whenever a finding of the entry changes.
std::uint32_t findingsVersion(int entry);
// What the checks found of the entry's upload so far, in order: the archive test, the
// same contents, the scanner; a check that has not ended says "checking..." (once the
// checks have stopped, "not made"). Only what has something to say, unless everything
// is asked for (a clean scan too): the run's record asks for everything.
std::vector<Finding> entryFindings(int entry, bool everything = false);
// Why the entry is held, for the run's record: the scanner's finding ("Scanner:
// Eicar-Test-Signature FOUND") when the scanner held it, else "" (its "/" in column 23).
std::string holdReason(int entry);
// Before the move phase: the scans not made yet are made now (with a progress line on
// row 25), so that every upload the scanner flags is held; then every check stops.
void finishVetting();
// Every check stops, its files closed and its scanner stopped.
void stopVetting();

// The board's file sizes (board.cpp), read after the names, a few hundred at a time
// until the deadline; true once every size is read.
bool sizeBoardSlice(std::chrono::steady_clock::time_point deadline);
// The board's files of that size (above 0), DOS paths in board order, of the sizes read.
std::vector<std::string> boardFilesOfSize(std::int64_t size);

// ---- on the entry screen (entry_findings.cpp) -------------------------------------------

struct UploadEntry;
// The entry line as the entry screen shows it: column 23 as the entry is held ("/") or
// not (" ") now.
std::string shownEntryLine(const UploadEntry& entry);
// Row 7: that the entry is held, when it is, and its mark in column 23 of row 10; row 8:
// the findings that have something to say, cut to fit the row (the upload view shows
// them whole).
void showChecks(const UploadEntry& entry);
