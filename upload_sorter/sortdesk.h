// SORTDESK, the upload sorter: the program-wide state and the named operations that
// its phases share. Start-up and configuration, the listing load, the entry browser,
// the target directory picker, the move phase and the closing screen each live in a
// file of their own; the description line store in line_store.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "line_handles.h"
#include "line_store.h"

// ---- colours -------------------------------------------------------------------------

inline constexpr int attrText = 0x1F;    // bright white on blue
inline constexpr int attrValue = 0x1A;   // bright green on blue
inline constexpr int attrBar = 0x4F;     // bright white on red
inline constexpr const char* ansiBlue = "\x1b[0;44m";
inline constexpr const char* ansiWhite = "\x1b[1;37;44m";
inline constexpr const char* ansiRed = "\x1b[1;31;44m";
inline constexpr const char* ansiHeading = "\x1b[1;32;43m";
inline constexpr const char* ansiCyan = "\x1b[1;36;44m";

// ---- the program-wide state -----------------------------------------------------------

// What start-up reads: the node home directory (the argument), srconfig's BBS
// directory and dirmast's control directory files.
struct Configuration {
    std::string nodeHomeDir;
    std::string bbsDir;
    std::int16_t controlCount = 0;
    std::vector<std::string> controlFiles = std::vector<std::string>(1);   // 0 .. controlCount - 1
};

// The lists of the control directory file loaded last. Entries are counted from 1;
// element 0 is unused.
struct ControlDirectory {
    std::int16_t downloadCount = 0;
    std::vector<std::string> downloadNames;
    std::vector<std::string> downloadPaths;
    std::int16_t extraCount = 0;
    std::vector<std::string> extraTargets;
    std::string uploadDir;
    std::string dirFilePrefix;
};

// What the sysop chose for one entry (0 = not chosen): the DIRxx file of its description
// and its target (1-based over the download paths, then the extra targets), both of the
// control directory shown when they were chosen.
struct Assignment {
    std::int16_t dirNumber = 0;
    std::int16_t target = 0;
    std::int16_t control = 0;   // index into the control directory files
};

// The lines of an entry: its entry line and its continuation lines.
struct EntryLines {
    std::string line;
    std::vector<std::string> continuations;
    bool operator==(const EntryLines&) const = default;
};

// An upload that no line of the listing names, found in an upload directory.
struct UnlistedUpload {
    std::string uploadDir;             // where it lies, ending with a backslash
    std::string line;                  // the entry line made for it: name, size, date
    bool descriptionLooked = false;    // its FILE_ID.DIZ has been looked for
};

// A description the sysop changed: D takes the upload's FILE_ID.DIZ (and, pressed again,
// brings the caller's words back), E edits the side shown.
struct Revision {
    EntryLines caller;           // the caller's words, as edited since
    EntryLines diz;              // the FILE_ID.DIZ laid out in the listing's columns, as edited
    bool dizTaken = false;       // diz holds it
    bool dizShown = false;       // diz is the description in force
};

// The uploads listing as loaded: its lines in the line store, grouped into entries.
// Tables by entry number count from 1; element 0 of entryContinuations counts the
// continuation lines before the first entry.
struct Listing {
    std::int32_t lineCount = 0;
    LineHandleTable lineHandles;                    // by stored line number, from 1
    std::vector<std::int32_t> entryFirstLine;       // by entry number
    std::vector<std::int32_t> entryContinuations;   // by entry number
    std::vector<Assignment> assignments;            // by entry number
    std::vector<std::int8_t> holdChanges;           // by entry number: held or released since (listing.cpp)
    std::int32_t entryCount = 0;
    // What was loaded of the file: its bytes up to where the reading ended (the end, or
    // a Ctrl-Z), the lines read and their digest, and the file's length then.
    std::int32_t loadedBytes = 0;
    std::int32_t loadedLines = 0;
    std::uint64_t loadedDigest = 0;
    std::int32_t loadedFileLength = 0;
    // Its lines ended at LF (a listing without any CR), not at CR.
    bool loadedAtLf = false;
    // The uploads nobody listed, offered after the listed entries: entry entryCount + 1 on.
    std::vector<UnlistedUpload> unlisted;
    // The descriptions changed with D or E, by entry number.
    std::map<std::int32_t, Revision> revisions;
};

// The run's exit code: 0 when its work was done, or there was none, or the sysop quit;
// exitFailed when it failed or was done only in part (what was not done is on the screen
// and, at the end, on standard error); exitWrongStart when the command line named no
// node directory that holds srconfig.
inline constexpr int exitFailed = 1, exitWrongStart = 2;

struct SortdeskState {
    int exitCode = 0;
    Configuration config;
    std::int16_t currentControl = 0;    // index into config.controlFiles
    ControlDirectory control;           // the control directory file currentControl names
    std::int16_t currentDownload = 0;   // the download or target shown, from 1
    Listing listing;
};

extern SortdeskState sortdesk;

// ---- configuration (start-up) ----------------------------------------------------------

void runStartUp();              // start-up steps up to the hand-over to the listing load
// As root, the run takes the rights of the user whose file or folder this is, before it
// first uses it (work_as_owner); a place of more than one user ends the run with exit
// code 1, the reason on the screen and on standard error.
void claimPlace(const std::string& name);
// Every place the configuration names: the BBS directory and its files, each control
// directory file and its upload, download, extra target folders and DIRxx files.
void claimTheTree();
void readSrconfig();            // bbsDir from line 3; nodeHomeDir emptied when there is none
void readDirmast();             // controlCount and controlFiles
void loadControlDirectory();
// Reads the control directory file of that name (in the node home directory) into control.
void readControlFile(const std::string& name, ControlDirectory& control);
void enterBbsDir();
// Holds the BBS for this run (its listing); a second SORTDESK on it meanwhile says so and
// ends. False when there is no listing to hold.
bool holdTheBbs();
// Removes the listing or journal a run stopped in its move phase was writing. Its journal
// stays for the move phase, which checks it before anything is done from it.
void clearStoppedRun();
// The target path of target index t (1-based) in the loaded control directory (or the one
// given), or "" when t names no target of it.
std::string targetPathOf(int t);
std::string targetPathOf(const ControlDirectory& control, int t);

// ---- listing and entries -----------------------------------------------------------------

// One entry of the listing as the browser, the picker and the move phase see it.
struct UploadEntry {
    int number = 0;                          // from 1; 0 names no entry
    std::string line;                        // the entry line
    std::vector<std::string> continuations;  // its continuation lines, in order
    Assignment assignment;
    bool held = false;                       // kept for later: entryHeld (its "/" in column 23)
    bool unlisted = false;                   // an upload no line of the listing names
    std::string uploadDir;                   // where an unlisted upload lies; "" for a listed one
};

// The uploaded file's name: the entry line's first 12 characters, without trailing blanks.
std::string fileNameOf(const std::string& line);
// The listing is outside input: only a plain name is ever handed to the file operations.
bool isPlainName(const std::string& name);

void loadListing();             // the listing load; ends the program when there is no entry
// The digest of the listing's lines so far, taking in one more line.
std::uint64_t lineDigest(std::uint64_t digest, std::string_view line);
enum class LineKind { continuation, entry, ignored };
LineKind classifyLine(std::string_view line);
std::string entryLine(int entry);
std::string continuationLine(int entry, int k);
// Entry number (1 to entryCount) of the loaded listing, or an upload nobody listed after
// them (to offeredCount()); an empty view for any other number.
UploadEntry uploadEntry(int number);
bool isHeldLine(const std::string& line);   // "/" in column 23
// Whether the entry is held (its file left where it is, its lines set aside in
// Uploads.tmp): "/" in column 23 of its line, unless it was held or released since (the
// "/" key, the scanner).
bool entryHeld(int entry);
void holdEntry(int entry, bool held);
// The scanner flagged the entry's upload: it is held, unless it is already.
void holdFlaggedEntry(int entry);
// Whether the entry is held because the scanner flagged it (not released or held again
// with "/" since).
bool heldByScanner(int entry);
// The assignment of an entry (none for a number outside the listing's tables) and its
// change (the tables grow to hold it).
Assignment assignmentOf(int entry);
void assignEntry(int entry, const Assignment& assignment);
// The entries offered: the listed ones, then the uploads nobody listed.
int offeredCount();
// The entry's lines as the listing (or, for an upload nobody listed, its entry line alone)
// gives them, before any change with D or E.
EntryLines baseLines(int number);
// The lines to file in place of the entry's base lines; none puts the base lines back.
void setDescription(int number, const EntryLines& lines);
void clearDescription(int number);
// The upload's path: where an unlisted upload lies, else in the upload directory of the
// control directory shown.
std::string uploadPathOf(const UploadEntry& entry);

// ---- uploads nobody listed ------------------------------------------------------------

// Looks through the upload directories for uploads that no line of the listing (nor of
// Uploads.tmp) names, for the entries after the listed ones.
void findUnlistedUploads();
// The unlisted upload of that directory and name (entry number), made when there is none.
int adoptUnlistedUpload(const std::string& uploadDir, const std::string& line);
// Whether an unlisted upload found at the path is not the one its entry line was made for
// any more (another size: it was still arriving).
bool unlistedUploadChanged(const std::string& path, const std::string& line);
// The folders looked through for them: every upload directory of the control directories
// but those where other files live, each once, as the control directory files name them.
std::vector<std::string> unlistedUploadFolders();
// Whether the line is an entry line as one is made for an unlisted upload, byte for byte.
bool isMadeEntryLine(const std::string& line);

// ---- descriptions: D and E -------------------------------------------------------------

// The text of a FILE_ID.DIZ cleaned to the convention: at most 10 lines of 45 characters,
// control bytes and ANSI sequences removed, code page 437 kept.
std::vector<std::string> cleanDescription(const std::string& bytes);
// The entry line with the text laid out in the listing's columns: its first line from
// column 34 of the entry line, the others as continuation lines.
EntryLines laidOutDescription(const std::string& entryLine, const std::vector<std::string>& text);
// The line's first 33 columns (blanks where it is shorter), then the text from column 34,
// without trailing blanks.
std::string lineWithText(const std::string& line, const std::string& text);
// A new continuation line: "|" in column 32, the text from column 34.
std::string newContinuationLine(const std::string& text);
// The description in force (the side D shows) becomes these lines.
void reviseDescription(int number, const EntryLines& lines);
// D: the FILE_ID.DIZ in force, or the caller's words back. "" when done, else why not.
std::string toggleDizDescription(int number);
// The first showing of an unlisted upload: its FILE_ID.DIZ becomes its description.
void lookForUnlistedDescription(int number);
// E: the description edited in place on rows 10 to 20, until ESC.
void editDescription(int number);
// The lines D and E give a description at most (the entry line and ten continuation
// lines), the lines of a listing's own description beyond them kept as they are; and the
// last column a line's text is shown and edited in.
inline constexpr int descriptionRows = 11, descriptionEndColumn = 80;
// Whether the lines (the entry line first) could be what D and E make of an entry whose
// lines are base: no more lines than the two allow, the entry line's first 33 columns
// kept, continuation lines after it, no line longer than the edit leaves it, and no line
// end inside a line but where the base line holds the same bytes.
bool isDescriptionOf(const std::vector<std::string>& lines, const EntryLines& base);

// ---- browsing, picking, moving -----------------------------------------------------------

void browseEntries();           // help screen, drive space, the entry browser; never returns
void measureDriveSpace();
// The upload view of V: the entry's file looked into, full screen, until ESC or Enter;
// the screen shown before is put back.
void viewUpload(const UploadEntry& entry);
// The names in every download directory of every control directory, read before the
// first entry for boardMatch.
void readBoard();
// The names of the files in a directory (its name ending with a separator), upper case,
// as the file search gives them.
std::vector<std::string> namesIn(const std::string& directory);
// The first download directory (of any control directory, as the file names it) that
// holds a file of the entry's name, without regard to case, other than the upload
// itself; directory "" when none does.
struct BoardMatch {
    std::string directory;
    bool sameSize = false;
};
BoardMatch boardMatch(const UploadEntry& entry);
// The target directory picker, after the DIRxx number was given: the entry's assignment.
Assignment pickTargetDirectory(int dirNumber);
std::string groupThousands(const std::string& digits);
// The last two digits of a number, "07" for 7, as dates show them.
std::string twoDigits(int value);
[[noreturn]] void moveUploads();

// How the missing-directory dialog ended: the sysop declined the shell, used it, or the
// input ended before an answer.
enum class DialogOutcome { declined, shellUsed, inputEnded };
DialogOutcome missingDirectoryDialog(const std::string& targetPath);

// ---- keys, prompts and the closing screen ------------------------------------------------

void saveStartScreen();
// The next key folded (folded_key); the run ends the way quitting does when the input ends.
// Meanwhile the uploads' checks go on (vetting.h).
int waitKey();
// The same, but key_none as soon as a finding of the entry changes (0 watches none).
int waitKeyOrFindings(int entry);
// The next key's character (the low byte of its number); the run ends at the input end.
std::string readKeyChar();
void showKeyBar(const std::string& text);
// Any key goes on; with checking, the uploads' checks go on meanwhile.
void pressEnterPrompt(bool checking = false);
[[noreturn]] void closingScreen();
