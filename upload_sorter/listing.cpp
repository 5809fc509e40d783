// The listing load: the uploads listing read into stored lines and entries.
#include <cstdint>
#include <string>
#include <vector>

#include "dosfiles.h"
#include "screen.h"
#include "sortdesk.h"

std::int32_t lineCount = 0;
std::vector<LineHandle> lineHandles;
std::vector<std::int32_t> entryFirstLine;
std::vector<std::int32_t> entryContinuations;
std::vector<std::int16_t> entryDirNumber;
std::vector<std::int16_t> entryTarget;
std::int32_t entryCount = 0;
std::int32_t currentEntry = 0;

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
    slot(lineHandles, stored) = handle;
}

}  // namespace

LineKind classifyLine(std::string_view line) {
    if ((line.size() >= 32 && line[31] == '|') || (line.size() >= 33 && line[32] == '|'))
        return LineKind::continuation;
    if (line.size() >= 29 && line[25] == '-' && line[28] == '-') return LineKind::entry;
    return LineKind::ignored;
}

void loadListing() {
    const std::string listing = bbsDir + "\\Uploads";
    std::string buffer(4096, ' ');
    lineCount = count_lines(listing, buffer);
    const std::size_t size = lineCount < 0 ? 0 : static_cast<std::size_t>(lineCount) + 1;
    lineHandles.assign(size, 0);
    entryFirstLine.assign(size, 0);
    entryContinuations.assign(size, 0);

    open_file(listing, listingFile, 0, mode_input);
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
            ++slot(entryContinuations, i);
            storeListingLine(line, stored);
            break;
        case LineKind::entry:
            slot(entryFirstLine, i) = stored + 1;
            slot(entryContinuations, i) = 0;
            storeListingLine(line, stored);
            break;
        case LineKind::ignored:
            --i;
            break;
        }
        entryCount = i;
        ++i;
    }
    close_files({listingFile});

    if (i < 2) {
        locate(12, 27);
        print_line("There are no files to move!");
        pressEnterPrompt();
        closingScreen();
    }
    // Every entry has its DIR number and target, however long the listing.
    slot(entryDirNumber, entryCount);
    slot(entryTarget, entryCount);
}

std::string entryLine(int entry) {
    if (entry < 1 || entry > entryCount || static_cast<std::size_t>(entry) >= entryFirstLine.size()) return {};
    const auto n = static_cast<std::size_t>(entryFirstLine[static_cast<std::size_t>(entry)]);
    return n < lineHandles.size() ? fetchLine(lineHandles[n]) : std::string();
}

std::string continuationLine(int entry, int k) {
    if (entry < 1 || entry > entryCount || static_cast<std::size_t>(entry) >= entryFirstLine.size()) return {};
    if (k < 1 || k > entryContinuations[static_cast<std::size_t>(entry)]) return {};
    const auto n = static_cast<std::size_t>(entryFirstLine[static_cast<std::size_t>(entry)]) + static_cast<std::size_t>(k);
    return n < lineHandles.size() ? fetchLine(lineHandles[n]) : std::string();
}
