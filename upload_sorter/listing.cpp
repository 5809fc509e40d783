// The listing load: the uploads listing read into stored lines and entries.
#include <cstdint>
#include <string>
#include <vector>

#include "dosfiles.h"
#include "screen.h"
#include "sortdesk.h"

namespace {

constexpr int listingFile = 1;

// The tables are sized by the counted lines; a listing that grew since it was counted
// still fits.
template <typename T>
T& slot(std::vector<T>& table, std::int32_t index) {
    const auto i = static_cast<std::size_t>(index);
    if (i >= table.size()) table.resize(i + 1);
    return table[i];
}

void storeListingLine(const std::string& line, std::int32_t& stored) {
    LineHandle handle = 0;
    storeLine(handle, line);
    ++stored;
    slot(sortdesk.listing.lineHandles, stored) = handle;
}

}  // namespace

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
    const std::size_t size = listing.lineCount < 0 ? 0 : static_cast<std::size_t>(listing.lineCount) + 1;
    listing.lineHandles.assign(size, 0);
    listing.entryFirstLine.assign(size, 0);
    listing.entryContinuations.assign(size, 0);

    open_file(listingName, listingFile, 0, mode_input);
    print_line("\x1b[10;28H\x1b[1;37m\x1b[44mReading Directory Entries");
    storeReset();

    std::int32_t i = 1;        // one above the entries seen so far
    std::int32_t stored = 0;
    std::string line;
    while (at_end_of_file(listingFile) == 0) {
        select_input(listingFile);
        read_line(line);
        switch (classifyLine(line)) {
        case LineKind::continuation:
            --i;
            ++slot(listing.entryContinuations, i);
            storeListingLine(line, stored);
            break;
        case LineKind::entry:
            slot(listing.entryFirstLine, i) = stored + 1;
            slot(listing.entryContinuations, i) = 0;
            storeListingLine(line, stored);
            break;
        case LineKind::ignored:
            --i;
            break;
        }
        listing.entryCount = i;
        ++i;
    }
    close_files({listingFile});

    if (i < 2) {
        locate(12, 27);
        print_line("There are no files to move!");
        pressEnterPrompt();
        closingScreen();
    }
    // Every entry has its assignment, however long the listing.
    slot(listing.assignments, listing.entryCount);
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
    return n >= 1 && n < listing.lineHandles.size() ? fetchLine(listing.lineHandles[n]) : std::string();
}

}  // namespace

std::string entryLine(int entry) { return storedLine(storedLineOf(entry, 0)); }

std::string continuationLine(int entry, int k) { return k < 1 ? std::string() : storedLine(storedLineOf(entry, k)); }

UploadEntry uploadEntry(int number) {
    UploadEntry entry;
    if (storedLineOf(number, 0) == 0) return entry;
    entry.number = number;
    entry.line = entryLine(number);
    const int count = sortdesk.listing.entryContinuations[static_cast<std::size_t>(number)];
    for (int k = 1; k <= count; ++k) entry.continuations.push_back(continuationLine(number, k));
    entry.assignment = assignmentOf(number);
    entry.held = entry.line.size() >= 23 && entry.line[22] == '/';
    return entry;
}

Assignment assignmentOf(int entry) {
    const std::vector<Assignment>& assignments = sortdesk.listing.assignments;
    if (entry < 0 || entry >= static_cast<int>(assignments.size())) return {};
    return assignments[static_cast<std::size_t>(entry)];
}

void assignEntry(int entry, const Assignment& assignment) {
    if (entry < 0) return;
    slot(sortdesk.listing.assignments, entry) = assignment;
}
