// The move phase's plan: where every entry goes, made before the first move and kept in a
// journal beside the listing until the listing has been rewritten, so that a run stopped
// at any moment (a signal, a power loss) is finished by the next one without doing any of
// it twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sortdesk.h"

// Where one entry goes, resolved with the control directory it was assigned under.
struct PlannedEntry {
    int number = 0;
    bool held = false;
    std::string line;          // the entry line (matched against the stopped run's)
    std::string uploadDir;     // ending with a backslash
    std::string targetPath;    // ending with a backslash; "" when the target names none
    std::string dirFile;       // the DIRxx file; "" when there is no target
    // No earlier entry goes to the same destination, so a file found there by the next
    // run, if this run is stopped, is this entry's file (when it holds the upload's
    // bytes, or the upload is gone).
    bool firstToDestination = false;
    // Planned by a run that was stopped before its end: what that run did is found (a
    // file already moved, a block already filed) instead of being done again.
    bool stoppedRun = false;
    // An upload that no line of the listing names (uploadDir is where it was found).
    bool unlisted = false;
    // The lines filed when they are not the base lines (a description changed with D or
    // E, an unlisted upload's FILE_ID.DIZ), the entry line first; empty: the base lines.
    std::vector<std::string> description;
};

// A DIRxx file or Uploads.tmp and where the plan's first block goes: its length before
// the plan, less the Ctrl-Z marks it ended with (the first block takes their place).
struct PlannedOutput {
    std::string path;
    std::int32_t start = 0;
    bool stoppedRun = false;   // a stopped run's blocks may follow start
};

struct MovePlan {
    std::vector<PlannedEntry> entries;   // in listing order, the unlisted uploads last
    std::vector<PlannedOutput> outputs;
    // A stopped run's journal was found, and its plan followed (the listing still began
    // with the entries it planned).
    bool stoppedRunFound = false;
    bool stoppedRunFollowed = false;
};

// The plan for the loaded listing, taking over the stopped run's plan when the listing
// still begins with the entries it planned.
MovePlan planMoves();

// The files of the move phase beside the listing, in the BBS directory.
std::string uploadsTmpPath();
std::string journalPath();
std::string stagedJournalPath();
std::string stagedListingPath();

// The journal (journal.cpp). Written whole and flushed before the first move.
bool writeJournal(const MovePlan& plan);
// The stopped run's plan; false when there is no journal (or not a whole one).
bool readJournal(MovePlan& plan);
void removeJournal();
// Whether a stopped run's journal holds uploads nobody listed: they are finished even when
// nothing else is left to do.
bool journalHoldsUnlisted();

// The entry blocks filed (filing.cpp): each output file is appended to through one open
// while block follows block into it. The blocks a stopped run already wrote are found in
// order after the output's start and not written again; from the first block that is not
// there on, the rest of what the stopped run wrote to that file is cut off and the blocks
// are appended.
void startFiling(const std::vector<PlannedOutput>& outputs);
// False when the block could not be written whole (the file is as it was before it). The
// entries whose earlier blocks a failed write took with it, and that could not be
// written again, are added to unfiled.
bool fileBlock(int fileNumber, const std::string& path, const std::string& block, int entry,
               std::vector<int>& unfiled);
// Closes the files and commits every file appended to.
void endFiling();

// The listing at the end of the move phase (listing_rewrite.cpp).
enum class ListingEnd { rewritten, changedMeanwhile, notRewritten };
// The entries kept (or a blank line when there are none), then every byte appended to the
// listing since it was loaded, take the listing's place.
ListingEnd rewriteListing(const std::vector<UploadEntry>& kept);
