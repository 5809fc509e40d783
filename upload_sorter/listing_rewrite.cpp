// The listing at the end of the move phase. The other nodes of the BBS go on appending
// uploads to it while SORTDESK runs; every byte they appended after it was loaded is kept
// after the blank line (or the entries kept), in the order written, for the next run. The
// Ctrl-Z marks among those bytes go (each would hide what follows it from every DOS
// reader, SORTDESK's load too); one that ended the listing ends the new one.
//
// The new listing is built beside the old one, taking in appends until the old one holds
// still, and flushed. From just before it takes the old one's place (by one rename) the
// nodes' opens of it wait: a node that opened the old listing before the rename may still
// write to it, so its growth is followed until no other program has it open for writing
// (a few seconds at most), and only once all of it is in the new listing do the waiting
// nodes get in and append after it.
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

// How long a node that opened the old listing before the rename may go on writing to it
// while the nodes that open the new one wait.
constexpr int lateWriterMilliseconds = 2000;

// What of the old listing is in the new one: its bytes up to `copied`, and whether the
// last of them was a Ctrl-Z.
struct Carried {
    std::int32_t copied = 0;
    bool endMark = false;
};

// Copies the old listing's bytes from carried.copied to its present end into the new
// listing, less their Ctrl-Z marks; false when they could not be copied.
bool copyAppended(Carried& carried) {
    const std::int32_t length = file_length(oldListing);
    if (length <= carried.copied) return true;
    std::string bytes(static_cast<std::size_t>(length - carried.copied), ' ');
    seek_file(oldListing, static_cast<std::uint32_t>(carried.copied) + 1);
    read_bytes(oldListing, bytes);
    if (file_error_code() != 0) return false;
    carried.copied = length;
    carried.endMark = bytes.back() == '\x1A';
    std::erase(bytes, '\x1A');
    if (!bytes.empty()) write_bytes(newListing, bytes);
    return file_error_code() == 0;
}

// Appends until the old listing holds still (a few rounds at most); false on a failure.
bool copyUntilStill(Carried& carried) {
    for (int round = 0; round < 16; ++round) {
        const std::int32_t before = carried.copied;
        if (!copyAppended(carried)) return false;
        if (carried.copied == before) return true;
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

// The new listing staged beside the old one, whole and on disk, and left open for
// append as newListing.
bool stageListing(const std::vector<UploadEntry>& kept, Carried& carried) {
    open_file(stagedListingPath(), newListing, 0, mode_output);
    if (file_error_code() != 0) return false;
    write_bytes(newListing, listingHead(kept));
    bool staged = file_error_code() == 0;
    close_files({newListing});
    // From here on each write lands at the file's end, also once the nodes write to it.
    open_file(stagedListingPath(), newListing, 0, mode_append);
    staged = staged && file_error_code() == 0 && copyUntilStill(carried);
    if (staged) commit_file(newListing);
    return staged && file_error_code() == 0 && copyUntilStill(carried);
}

// The rest of what reached the old listing, the Ctrl-Z that ended it, and the new listing
// on disk.
void takeInLateAppends(Carried& carried) {
    // A node that opened the old listing before the rename may still be writing to it.
    wait_for_other_writers(oldListing, lateWriterMilliseconds);
    if (copyAppended(carried) && carried.endMark) write_bytes(newListing, "\x1A");
    let_others_in(newListing);
    commit_file(newListing);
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
    Carried carried{appendedFrom(), false};
    if (!stageListing(kept, carried)) {
        close_files({oldListing, newListing});
        delete_file(stagedListingPath());
        return ListingEnd::notRewritten;
    }
    // The nodes that open the listing from now on wait until the old one's bytes are in.
    hold_others_off(newListing);
    replace_file(stagedListingPath(), listingPath());
    if (error_pending()) {
        close_files({oldListing, newListing});
        delete_file(stagedListingPath());
        return ListingEnd::notRewritten;
    }
    // The new listing is this run's too: a second SORTDESK started from now on finds it
    // held. (The old one is let go, so that the wait can tell at once when no node has it
    // open.)
    lock_for_run(listingPath());
    takeInLateAppends(carried);
    close_files({oldListing, newListing});
    return ListingEnd::rewritten;
}
