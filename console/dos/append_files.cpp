#include "append_files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "other_writers.h"

namespace {

constexpr char dosEndMark = 0x1A;

struct Append {
    int descriptor;
    bool failed;           // a write failed: the rest are refused until the close
    bool held;             // other programs' opens held off (hold_off_appends)
    off_t ownTextEnd;      // where the last text written ends, when it ended in no mark; else -1
};

std::vector<Append> appends;   // one for each file open for append

Append* find(int descriptor) {
    auto found = std::find_if(appends.begin(), appends.end(), [&](const Append& a) { return a.descriptor == descriptor; });
    return found == appends.end() ? nullptr : &*found;
}

}  // namespace

off_t end_marks_start(int descriptor, off_t length) {
    char block[512];
    off_t at = length;
    while (at > 0) {
        off_t from = std::max<off_t>(0, at - static_cast<off_t>(sizeof block));
        ssize_t got = pread(descriptor, block, static_cast<std::size_t>(at - from), from);
        if (got != at - from) return -1;
        for (ssize_t k = got; k > 0; --k, --at)
            if (block[k - 1] != dosEndMark) return at;
    }
    return 0;
}

namespace {

off_t lengthOf(int descriptor) {
    struct stat info {};
    return fstat(descriptor, &info) == 0 ? info.st_size : -1;
}

// Writes over bytes already in the file. The host's pwrite appends on a descriptor opened
// for append, so the flag is off meanwhile.
bool writeAt(int descriptor, const char* bytes, std::size_t count, off_t at) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_APPEND) != 0) return false;
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = pwrite(descriptor, bytes + done, count - done, at + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    fcntl(descriptor, F_SETFL, flags);
    return done == count;
}

// Bytes of this program's own made into blank text that ends a line, so that what follows
// them starts a line of its own: blanks and CR LF, or a lone CR for one byte.
bool blankOut(int descriptor, off_t at, off_t count) {
    std::string blank = count == 1 ? std::string("\r") : std::string(static_cast<std::size_t>(count - 2), ' ') + "\r\n";
    return writeAt(descriptor, blank.data(), blank.size(), at);
}

// Whether no other program can be writing the file now: its opens are held off, by
// hold_off_appends or here (took: to be let go by endAlone).
bool alone(int descriptor, bool held, bool& took) {
    took = !held && hold_opens_off(descriptor);
    return held || took;
}

bool alone(const Append& append, bool& took) { return alone(append.descriptor, append.held, took); }

void endAlone(int descriptor, bool took) {
    if (took) let_opens_in(descriptor);
}

void endAlone(const Append& append, bool took) { endAlone(append.descriptor, took); }

// The text written at `start` moves back over the end-of-file marks right before it.
// When nothing can have followed it, the file then ends where the text (or the marks it
// did not cover) ends; otherwise what the text leaves behind is blanked, so another
// program's text after it is never hidden behind a mark.
void giveWayToText(const Append& append, off_t start, const char* bytes, std::size_t count) {
    const off_t marks = end_marks_start(append.descriptor, start);
    if (marks < 0 || marks == start) return;
    const off_t end = start + static_cast<off_t>(count);
    const off_t moved = marks + static_cast<off_t>(count);
    bool took = false;
    if (alone(append, took) && lengthOf(append.descriptor) == end) {
        if (writeAt(append.descriptor, bytes, count, marks) &&
            ftruncate(append.descriptor, std::max(moved, start)) == 0)
            lseek(append.descriptor, moved, SEEK_SET);
    } else if (writeAt(append.descriptor, bytes, count, marks)) {
        blankOut(append.descriptor, moved, end - moved);
    }
    endAlone(append, took);
}

// Where a piece of one append went (a write that put in only part of it leaves the rest
// for the next write, which another program's append may come before).
struct Piece {
    off_t at;
    off_t length;
};

// Writes the bytes at the file's end (a descriptor opened with O_APPEND) until all are in
// or a write fails; the pieces as they landed, one that follows the last directly joined
// to it.
std::size_t appendPieces(int descriptor, const char* bytes, std::size_t count, int& host_errno,
                         std::vector<Piece>& pieces) {
    host_errno = 0;
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = write(descriptor, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            host_errno = put < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(put);
        const off_t end = lseek(descriptor, 0, SEEK_CUR);
        if (end < 0) continue;
        if (!pieces.empty() && pieces.back().at + pieces.back().length == end - put) pieces.back().length += put;
        else pieces.push_back({end - put, put});
    }
    return done;
}

// The last piece first, so that it is the one a cut can reach.
void takeBackPieces(int descriptor, const std::vector<Piece>& pieces, bool held) {
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
        take_back_bytes(descriptor, piece->at, piece->length, held);
}

}  // namespace

bool take_back_bytes(int descriptor, off_t start, off_t count, bool held) {
    bool took = false;
    const bool cut = alone(descriptor, held, took) && lengthOf(descriptor) == start + count &&
                     ftruncate(descriptor, start) == 0;
    const bool taken = cut || blankOut(descriptor, start, count);
    endAlone(descriptor, took);
    return taken;
}

bool start_append(int descriptor) {
    const off_t length = lengthOf(descriptor);
    const off_t marks = length < 0 ? -1 : end_marks_start(descriptor, length);
    if (marks < 0 || lseek(descriptor, marks, SEEK_SET) < 0) return false;
    end_append(descriptor);
    appends.push_back({descriptor, false, false, -1});
    return true;
}

bool is_append(int descriptor) { return find(descriptor) != nullptr; }

bool append_writable(int descriptor) {
    const Append* append = find(descriptor);
    return append == nullptr || !append->failed;
}

std::size_t write_append(int descriptor, const char* bytes, std::size_t count, int& host_errno) {
    Append* append = find(descriptor);
    std::vector<Piece> pieces;
    const std::size_t done = appendPieces(descriptor, bytes, count, host_errno, pieces);
    if (append == nullptr) return done;
    if (done < count) {
        append->failed = true;
        takeBackPieces(descriptor, pieces, append->held);
        lseek(descriptor, 0, SEEK_END);
        return done;
    }
    // Right after its own text nothing stands between: no mark to give way. (Text that
    // went in as pieces with other programs' text between them stays where it went.)
    const off_t start = pieces.empty() ? -1 : pieces.front().at;
    if (pieces.size() == 1 && start > 0 && start != append->ownTextEnd) giveWayToText(*append, start, bytes, count);
    // Where its last piece ended is where its text ends, when each piece was placed.
    off_t placed = 0;
    for (const Piece& piece : pieces) placed += piece.length;
    const off_t end = !pieces.empty() && placed == static_cast<off_t>(count) ? pieces.back().at + pieces.back().length
                                                                           : lseek(descriptor, 0, SEEK_CUR);
    append->ownTextEnd = count > 0 && bytes[count - 1] != dosEndMark ? end : -1;
    return done;
}

bool take_back_append(int descriptor, off_t start, off_t count) {
    const Append* append = find(descriptor);
    if (append == nullptr || count <= 0) return append != nullptr;
    const bool taken = take_back_bytes(descriptor, start, count, append->held);
    lseek(descriptor, 0, SEEK_END);
    return taken;
}

bool hold_off_appends(int descriptor) {
    Append* append = find(descriptor);
    if (append == nullptr) return false;
    if (!append->held) append->held = hold_opens_off(descriptor);
    return append->held;
}

void let_in_appends(int descriptor) {
    Append* append = find(descriptor);
    if (append == nullptr || !append->held) return;
    append->held = false;
    let_opens_in(descriptor);
}

void end_append(int descriptor) {
    let_in_appends(descriptor);
    std::erase_if(appends, [&](const Append& a) { return a.descriptor == descriptor; });
}
