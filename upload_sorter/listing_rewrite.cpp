// The listing at the end of the move phase. The other nodes of the BBS go on appending
// uploads to it while SORTDESK runs; every byte they appended after it was loaded is kept
// after the blank line (or the entries kept), unchanged, for the next run.
//
// The new listing is built beside the old one, taking in appends until the old one holds
// still, and flushed; then it takes the old one's place by one rename, and what reached
// the old file meanwhile (from the last look at its length to the rename) is appended to
// the new one. Only an append written to the old file after that last look, through a
// handle opened before the rename, is lost: the window is one rename and one look.
#include "move_plan.h"

#include <functional>

#include "dosfiles.h"

namespace {

constexpr int oldListing = 2, newListing = 3;

std::string listingPath() { return sortdesk.config.bbsDir + "\\UPLOADS"; }

// Whether the listing still begins with the lines loaded: read again, as many lines end
// where the load stopped and give the same digest. The lines end as they did at the load,
// also when a listing without any CR has had CR-ended entries appended since.
bool loadedPartUnchanged() {
    const Listing& listing = sortdesk.listing;
    set_lines_end_at_lf(oldListing, listing.loadedAtLf ? -1 : 0);
    const std::int32_t end = listing.loadedBytes + 1;   // the position after the loaded bytes
    std::uint64_t digest = 0;
    std::string line;
    for (std::int32_t n = 1; n <= listing.loadedLines; ++n) {
        const std::int32_t before = n == listing.loadedLines ? file_position(oldListing) : 0;
        select_input(oldListing);
        read_line(line);
        // A last line loaded without a line end has the appended text joined to it now.
        if (n == listing.loadedLines && file_position(oldListing) > end && end - before < static_cast<std::int32_t>(line.size()))
            line.resize(static_cast<std::size_t>(end - before > 0 ? end - before : 0));
        digest = lineDigest(digest, line);
    }
    end_input();
    return digest == listing.loadedDigest && file_position(oldListing) >= end;
}

// Where the appended bytes begin (0 = the first byte): after the loaded bytes, or, when
// the Ctrl-Z that ended them is still there, after it and whatever stood behind it when
// the listing was loaded (text after a Ctrl-Z is never read).
std::int32_t appendedFrom() {
    const Listing& listing = sortdesk.listing;
    std::string first(1, ' ');
    seek_file(oldListing, static_cast<std::uint32_t>(listing.loadedBytes) + 1);
    read_bytes(oldListing, first);
    if (file_error_code() == 0 && first[0] == '\x1A')
        return listing.loadedFileLength > listing.loadedBytes ? listing.loadedFileLength : listing.loadedBytes;
    return listing.loadedBytes;
}

// Copies the old listing's bytes from offset `from` to its present end into the file
// number; the offset reached, or -1 when they could not be copied.
std::int32_t copyAppended(std::int32_t from, int target) {
    const std::int32_t length = file_length(oldListing);
    if (length <= from) return from;
    std::string bytes(static_cast<std::size_t>(length - from), ' ');
    seek_file(oldListing, static_cast<std::uint32_t>(from) + 1);
    read_bytes(oldListing, bytes);
    if (file_error_code() != 0) return -1;
    write_bytes(target, bytes);
    return file_error_code() == 0 ? length : -1;
}

// Appends until the old listing holds still (a few rounds at most); false on a failure.
bool copyUntilStill(std::int32_t& copied) {
    for (int round = 0; round < 16; ++round) {
        const std::int32_t reached = copyAppended(copied, newListing);
        if (reached < 0) return false;
        if (reached == copied) return true;
        copied = reached;
    }
    return true;
}

std::string listingHead(const std::vector<UploadEntry>& kept) {
    if (kept.empty()) return " \r\n";
    std::string head;
    for (const UploadEntry& entry : kept) {
        head += entry.line + "\r\n";
        for (const std::string& line : entry.continuations) head += line + "\r\n";
    }
    return head;
}

// The new listing staged beside the old one, whole and on disk; copied is where the
// appended bytes taken in end.
bool stageListing(const std::vector<UploadEntry>& kept, std::int32_t& copied) {
    open_file(stagedListingPath(), newListing, 0, mode_output);
    if (file_error_code() != 0) return false;
    write_bytes(newListing, listingHead(kept));
    bool staged = file_error_code() == 0 && copyUntilStill(copied);
    if (staged) commit_file(newListing);
    staged = staged && file_error_code() == 0 && copyUntilStill(copied);
    close_files({newListing});
    return staged && file_error_code() == 0;
}

}  // namespace

std::uint64_t lineDigest(std::uint64_t digest, std::string_view line) {
    return (digest ^ std::hash<std::string_view>{}(line)) * 0x100000001B3ull + 0x9E3779B97F4A7C15ull;
}

ListingEnd rewriteListing(const std::vector<UploadEntry>& kept) {
    close_files({oldListing, newListing});
    open_file(listingPath(), oldListing, 0, mode_input);
    if (file_error_code() != 0) return ListingEnd::changedMeanwhile;
    if (!loadedPartUnchanged()) {
        close_files({oldListing});
        return ListingEnd::changedMeanwhile;
    }
    std::int32_t copied = appendedFrom();
    if (!stageListing(kept, copied)) {
        close_files({oldListing});
        delete_file(stagedListingPath());
        return ListingEnd::notRewritten;
    }
    // The new listing is this run's as soon as it is in place: a second SORTDESK started
    // from then on finds it held.
    lock_for_run(stagedListingPath());
    replace_file(stagedListingPath(), listingPath());
    if (error_pending()) {
        close_files({oldListing});
        delete_file(stagedListingPath());
        return ListingEnd::notRewritten;
    }
    if (file_length(oldListing) > copied) {
        open_file(listingPath(), newListing, 0, mode_append);
        if (file_error_code() == 0) copyAppended(copied, newListing);
        close_files({newListing});
    }
    close_files({oldListing});
    return ListingEnd::rewritten;
}
