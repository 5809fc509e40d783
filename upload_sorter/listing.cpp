// The listing load: the uploads listing read into stored lines and entries.
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "dosfiles.h"
#include "move_plan.h"
#include "screen.h"
#include "sortdesk.h"
#include "trailing_blanks.h"

namespace {

constexpr int listingFile = 1;

// The tables grow as they are filled, into room set aside for the counted lines (which
// takes memory only where it is written); a listing that grew since it was counted
// still fits.
template <typename T>
T& slot(std::vector<T>& table, std::int32_t index) {
    const auto i = static_cast<std::size_t>(index);
    if (i >= table.size()) table.resize(i + 1);
    return table[i];
}

template <typename T>
void setAside(std::vector<T>& table, std::size_t room) {
    try {
        table.reserve(room);
    } catch (const std::exception&) {
        // too large to set aside at once: the table grows as it is filled
    }
}

template <typename T>
void startTable(std::vector<T>& table, std::size_t room) {
    std::vector<T>().swap(table);
    setAside(table, room);
    table.resize(1);
}

// The entry tables could not grow (the line store itself drops what it cannot hold):
// nothing has been changed yet, so the run ends here.
[[noreturn]] void listingBeyondMemory() {
    close_files({listingFile});
    locate(12, 23);
    print_line("Not enough memory to hold the listing!");
    report_at_end("Not enough memory to hold the listing!");
    sortdesk.exitCode = exitFailed;
    pressEnterPrompt();
    closingScreen();
}

// Why a listing that could not be counted gives no files: none is there (nothing to do),
// or the BBS directory of srconfig or the listing itself cannot be read (a failure).
std::string unreadListingReason(const std::string& listingName) {
    if (file_exists(listingName) != 0) return "UPLOADS cannot be read";
    change_directory(sortdesk.config.bbsDir);
    if (error_pending() == 0) return "";
    std::string shown = printable_text(sortdesk.config.bbsDir);
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    return "The BBS directory '" + shown + "' (line 3 of srconfig) cannot be entered";
}

void storeListingLine(const std::string& line) {
    LineHandle handle = 0;
    storeLine(handle, line);
    sortdesk.listing.lineHandles.append(handle);
}

}  // namespace

std::string fileNameOf(const std::string& line) { return without_trailing_blanks(line.substr(0, 12)); }

bool isPlainName(const std::string& name) {
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') return false;
    return true;
}

LineKind classifyLine(std::string_view line) {
    if ((line.size() >= 32 && line[31] == '|') || (line.size() >= 33 && line[32] == '|'))
        return LineKind::continuation;
    if (line.size() >= 29 && line[25] == '-' && line[28] == '-') return LineKind::entry;
    return LineKind::ignored;
}

void loadListing() {
    Listing& listing = sortdesk.listing;
    const std::string listingName = sortdesk.config.bbsDir + "\\Uploads";
    std::string buffer(4096, ' ');
    listing.lineCount = count_lines(listingName, buffer);
    const std::size_t room = listing.lineCount < 0 ? 0 : static_cast<std::size_t>(listing.lineCount) + 1;
    try {
        listing.lineHandles.clear();
        startTable(listing.entryFirstLine, room);
        startTable(listing.entryContinuations, room);
        setAside(listing.assignments, room);
    } catch (const std::bad_alloc&) {
        listingBeyondMemory();
    }

    open_file(listingName, listingFile, 0, mode_input);
    print_line("\x1b[10;28H\x1b[1;37m\x1b[44mReading Directory Entries");
    storeReset();

    std::int32_t i = 1;   // one above the entries seen so far
    std::string line;
    try {
        while (at_end_of_file(listingFile) == 0) {
            select_input(listingFile);
            read_line(line);
            listing.loadedDigest = lineDigest(listing.loadedDigest, line);
            ++listing.loadedLines;
            switch (classifyLine(line)) {
            case LineKind::continuation:
                --i;
                ++slot(listing.entryContinuations, i);
                storeListingLine(line);
                break;
            case LineKind::entry:
                slot(listing.entryFirstLine, i) = listing.lineHandles.count() + 1;
                slot(listing.entryContinuations, i) = 0;
                storeListingLine(line);
                break;
            case LineKind::ignored:
                --i;
                break;
            }
            listing.entryCount = i;
            ++i;
        }
        // Every entry has its assignment, however long the listing.
        slot(listing.assignments, listing.entryCount);
    } catch (const std::bad_alloc&) {
        listingBeyondMemory();
    }
    // What the move phase keeps of the listing is what follows these bytes at its end.
    listing.loadedBytes = listing.lineCount < 0 ? 0 : file_position(listingFile) - 1;
    listing.loadedFileLength = listing.lineCount < 0 ? 0 : file_length(listingFile);
    listing.loadedAtLf = lines_end_at_lf(listingFile) != 0;
    close_files({listingFile});

    // Uploads nobody listed come after the listed entries; a listing that is there but
    // names none may still have them, and a stopped run's journal may still hold some to
    // finish.
    if (listing.lineCount >= 0) findUnlistedUploads();
    // The journal is looked at only for a listing without entries: after a load that ran
    // out of memory its look would run out too.
    if (i < 2 && !(listing.lineCount >= 0 && (!listing.unlisted.empty() || journalHoldsOnlyUnlisted()))) {
        // A journal left by a run stopped after it had replaced the listing: nothing is left
        // to finish.
        if (listing.lineCount >= 0) removeJournal();
        locate(12, 27);
        print_line("There are no files to move!");
        if (listing.lineCount < 0) {
            report_at_end("There are no files to move!");
            const std::string reason = unreadListingReason(listingName);
            if (!reason.empty()) {
                locate(14, 1);
                print_line(reason);
                report_at_end(reason);
                sortdesk.exitCode = exitFailed;
            }
        }
        pressEnterPrompt();
        closingScreen();
    }
}

namespace {

// The stored line number of line k of an entry (0: the entry line); 0 when there is none.
std::size_t storedLineOf(int entry, int k) {
    const Listing& listing = sortdesk.listing;
    if (entry < 1 || entry > listing.entryCount || static_cast<std::size_t>(entry) >= listing.entryFirstLine.size())
        return 0;
    if (k < 0 || k > listing.entryContinuations[static_cast<std::size_t>(entry)]) return 0;
    return static_cast<std::size_t>(listing.entryFirstLine[static_cast<std::size_t>(entry)]) + static_cast<std::size_t>(k);
}

std::string storedLine(std::size_t n) {
    const Listing& listing = sortdesk.listing;
    return fetchLine(listing.lineHandles[n]);
}

}  // namespace

std::string entryLine(int entry) { return storedLine(storedLineOf(entry, 0)); }

std::string continuationLine(int entry, int k) { return k < 1 ? std::string() : storedLine(storedLineOf(entry, k)); }

int offeredCount() {
    const Listing& listing = sortdesk.listing;
    return listing.entryCount + static_cast<int>(listing.unlisted.size());
}

namespace {

const UnlistedUpload* unlistedUpload(int number) {
    const Listing& listing = sortdesk.listing;
    const int index = number - listing.entryCount - 1;
    if (number <= listing.entryCount || index >= static_cast<int>(listing.unlisted.size())) return nullptr;
    return &listing.unlisted[static_cast<std::size_t>(index)];
}

}  // namespace

EntryLines baseLines(int number) {
    EntryLines lines;
    if (const UnlistedUpload* upload = unlistedUpload(number)) {
        lines.line = upload->line;
        return lines;
    }
    if (storedLineOf(number, 0) == 0) return lines;
    lines.line = entryLine(number);
    const int count = sortdesk.listing.entryContinuations[static_cast<std::size_t>(number)];
    for (int k = 1; k <= count; ++k) lines.continuations.push_back(continuationLine(number, k));
    return lines;
}

UploadEntry uploadEntry(int number) {
    UploadEntry entry;
    const UnlistedUpload* upload = unlistedUpload(number);
    if (upload == nullptr && storedLineOf(number, 0) == 0) return entry;
    entry.number = number;
    const auto revised = sortdesk.listing.revisions.find(number);
    EntryLines lines = baseLines(number);
    if (revised != sortdesk.listing.revisions.end())
        lines = revised->second.dizShown ? revised->second.diz : revised->second.caller;
    entry.line = std::move(lines.line);
    entry.continuations = std::move(lines.continuations);
    entry.assignment = assignmentOf(number);
    entry.held = entryHeld(number);
    if (upload != nullptr) {
        entry.unlisted = true;
        entry.uploadDir = upload->uploadDir;
    }
    return entry;
}

void setDescription(int number, const EntryLines& lines) {
    if (lines == baseLines(number)) return clearDescription(number);
    Revision revision;
    revision.caller = lines;
    sortdesk.listing.revisions[number] = std::move(revision);
}

void clearDescription(int number) { sortdesk.listing.revisions.erase(number); }

std::string uploadPathOf(const UploadEntry& entry) {
    const std::string name = fileNameOf(entry.line);
    return (entry.unlisted ? entry.uploadDir : asDirectory(sortdesk.control.uploadDir)) + name;
}

bool isHeldLine(const std::string& line) { return line.size() >= 23 && line[22] == '/'; }

namespace {

// Held (1), held by the scanner (2), released (-1) since the listing was loaded; 0 as the
// entry's line has it.
constexpr std::int8_t asListed = 0, heldSince = 1, heldByTheScanner = 2, releasedSince = -1;

std::int8_t holdChangeOf(int entry) {
    const std::vector<std::int8_t>& changes = sortdesk.listing.holdChanges;
    return entry >= 0 && entry < static_cast<int>(changes.size()) ? changes[static_cast<std::size_t>(entry)] : asListed;
}

}  // namespace

bool entryHeld(int entry) {
    const std::int8_t change = holdChangeOf(entry);
    return change == asListed ? isHeldLine(baseLines(entry).line) : change > asListed;
}

void holdEntry(int entry, bool held) {
    if (entry < 1 || entry > offeredCount()) return;
    slot(sortdesk.listing.holdChanges, entry) =
        held == isHeldLine(baseLines(entry).line) ? asListed : held ? heldSince : releasedSince;
}

void holdFlaggedEntry(int entry) {
    if (entry < 1 || entry > offeredCount() || entryHeld(entry)) return;
    slot(sortdesk.listing.holdChanges, entry) = heldByTheScanner;
}

bool heldByScanner(int entry) { return holdChangeOf(entry) == heldByTheScanner; }

Assignment assignmentOf(int entry) {
    const std::vector<Assignment>& assignments = sortdesk.listing.assignments;
    if (entry < 0 || entry >= static_cast<int>(assignments.size())) return {};
    return assignments[static_cast<std::size_t>(entry)];
}

void assignEntry(int entry, const Assignment& assignment) {
    if (entry < 0) return;
    slot(sortdesk.listing.assignments, entry) = assignment;
}
