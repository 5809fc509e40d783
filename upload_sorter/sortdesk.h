// SORTDESK, the upload sorter: the program-wide state and the named operations that
// its phases share. Start-up and configuration, the listing load, the entry browser,
// the target directory picker, the move phase and the closing screen each live in a
// file of their own; the description line store in line_store.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// ---- configuration (start-up) ----------------------------------------------------------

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

extern std::string nodeHomeDir;
extern std::string bbsDir;
extern std::int16_t controlCount;
extern std::vector<std::string> controlFiles;   // 0 .. controlCount - 1 (at least one slot)
extern std::int16_t currentControl;
extern std::int16_t currentDownload;
extern ControlDirectory control;

void runStartUp();              // start-up steps up to the hand-over to the listing load
void readSrconfig();            // bbsDir from line 3; nodeHomeDir emptied when there is none
void readDirmast();             // controlCount and controlFiles
void loadControlDirectory();
void enterBbsDir();
// The target path of target index t (1-based) in the loaded control directory, or ""
// when t names no target of it.
std::string targetPathOf(int t);

// ---- listing and entries -----------------------------------------------------------------

extern std::int32_t lineCount;
extern std::vector<LineHandle> lineHandles;            // by stored line number, from 1
extern std::vector<std::int32_t> entryFirstLine;       // by entry number, from 1
extern std::vector<std::int32_t> entryContinuations;   // by entry number
extern std::vector<std::int16_t> entryDirNumber;       // by entry number
extern std::vector<std::int16_t> entryTarget;          // by entry number
extern std::int32_t entryCount;
extern std::int32_t currentEntry;

void loadListing();             // the listing load; ends the program when there is no entry
enum class LineKind { continuation, entry, ignored };
LineKind classifyLine(std::string_view line);
std::string entryLine(int entry);
std::string continuationLine(int entry, int k);

// ---- browsing, picking, moving -----------------------------------------------------------

void browseEntries();           // help screen, drive space, the entry browser; never returns
void measureDriveSpace();
void pickTargetDirectory();
std::string groupThousands(const std::string& digits);
[[noreturn]] void moveUploads();
void missingDirectoryDialog(const std::string& targetPath);

// ---- keys, prompts and the closing screen ------------------------------------------------

extern std::int16_t lastKey;

void saveStartScreen();
void waitKey();
std::string readKeyChar();
void showKeyBar(const std::string& text);
void pressEnterPrompt();
[[noreturn]] void closingScreen();
