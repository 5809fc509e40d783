// The move phase's plan: where every entry goes, made before the first move and kept in a
// journal beside the listing until the listing has been rewritten, so that a run stopped
// at any moment (a signal, a power loss) is finished by the next one without doing any of
// it twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dosfiles.h"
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

// A stopped run's journal: none found; its plan followed; left by a run that had
// rewritten the listing already, or the listing was edited since (the listing no longer
// begins with its entries), so this run's plan takes its place; or set aside, because it
// does not fit this BBS.
enum class StoppedJournal { none, followed, notFollowed, setAside };

struct MovePlan {
    std::vector<PlannedEntry> entries;   // in listing order, the unlisted uploads last
    std::vector<PlannedOutput> outputs;
    // The copies' work files are named after it, so that the next run, if this one is
    // stopped, tells them from every other file (six letters and digits; "" in a journal
    // written before the marks).
    std::string workMark;
    // What became of a stopped run's journal, and for one set aside the sentence that
    // says so and why.
    StoppedJournal stoppedJournal = StoppedJournal::none;
    std::string setAsideWords;
    // When the stopped run's journal was written (its plan made).
    DosTime stoppedJournalTime;
};

// The plan for the loaded listing, taking over the stopped run's plan when the listing
// still begins with the entries it planned and its journal fits this BBS; a journal that
// does not is set aside, and the rows of notice say so.
MovePlan planMoves(std::vector<std::string>& notice);
// The directory a path names, ending with its backslash: "C:\FILES\GAMES" is the
// directory C:\FILES\GAMES as much as "C:\FILES\GAMES\" is.
std::string asDirectory(const std::string& path);

// The files of the move phase beside the listing, in the BBS directory.
std::string uploadsTmpPath();
std::string journalPath();
std::string stagedJournalPath();
std::string setAsideJournalPath();
std::string stagedListingPath();

// The journal (journal.cpp). Written whole and flushed before the first move: "" when it
// was, else why not.
std::string writeJournal(const MovePlan& plan);
// The stopped run's plan as its journal gives it; false when there is no journal or not
// one of exactly the journal's lines.
bool readJournal(MovePlan& plan);
void removeJournal();
std::string newWorkMark();
// Whether a stopped run's journal holds uploads nobody listed and no listed entry: it is
// finished even when the listing holds no entry (the uploads' lines are nowhere else).
bool journalHoldsOnlyUnlisted();

// The stopped run's plan for the entries it planned, when its journal fits this BBS; its
// copies' work files are removed then (stopped_run.cpp). Its unlisted uploads take the
// place of this run's entries for the same files, or are added after its listed entries
// when this run did not find them. Otherwise an empty plan, and a journal that does not
// fit is set aside with notice saying why. plan.stoppedJournal says which.
MovePlan takeOverStoppedRun(MovePlan& plan, std::vector<std::string>& notice);

// The lines the plan files for the entry: its description as D or E left it, else its
// base lines (the listing's, or an unlisted upload's entry line alone).
EntryLines plannedLines(const PlannedEntry& entry);
// The entry as the move phase files it: its plan's lines and hold.
UploadEntry plannedUpload(const PlannedEntry& entry);

// What became of an entry in the move phase: filed (its file moved, its lines in its
// DIRxx file), held or set aside (its lines in Uploads.tmp), or kept in UPLOADS.
enum class Outcome { filed, held, setAside, kept };

// The entry blocks filed (filing.cpp): each output file is appended to through one open
// while block follows block into it. The blocks a stopped run already wrote are found
// after the output's start and not written again; what of its own it wrote beyond them is
// taken back before the appends go on (cut off, or blanked while another program may be
// writing the file), what other writers appended is kept.
std::string entryBlock(const UploadEntry& entry, bool heldForm);
// The last part of a path, as the end of the move phase names a file: C:\BBS\DIR1 is DIR1.
std::string lastNameOf(const std::string& path);
// Whether the file holds at the start offset only what the stopped run's entries could
// have written there: nothing, the Ctrl-Z marks it ended with, one of their blocks, the
// beginning of one at the file's end, or the blank line a take-back of its own bytes
// leaves.
bool stoppedRunStartsAt(const std::string& path, std::int32_t start, const std::vector<PlannedEntry>& entries);
void startFiling(const MovePlan& plan);
// False when the block could not be written whole: none of its bytes stands in the file
// as text (what other programs appended meanwhile stays, and so do the blocks filed
// before it); failure then names the file and why.
bool fileBlock(int fileNumber, const std::string& path, const std::string& block, std::string& failure);
// Closes the files and commits every file appended to.
void endFiling();
// The block appended in one write to the file through the numbered file's present open
// of it, else through a new one (another file it had open is closed first). False when
// it could not be written whole: failure names the file and why, and the file is closed
// (the next block goes through a new open).
bool appendBlock(int number, const std::string& path, const std::string& block, std::string& failure);
void closeAppended(int number);

// The listing at the end of the move phase (listing_rewrite.cpp).
enum class ListingEnd { rewritten, changedMeanwhile, notRewritten };
// The entries kept (or a blank line when there are none), then every byte appended to the
// listing since it was loaded, take the listing's place.
ListingEnd rewriteListing(const std::vector<UploadEntry>& kept);
