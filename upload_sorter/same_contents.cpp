/*
 * Looks for a board file with the same bytes as an upload, in slices that stop at a deadline. The
 * first slice collects the candidates in the caller's ContentsProgress; each slice then reads the
 * current pair piece by piece and moves on at a difference. The open files and the position in
 * them are shared by all uploads, so switching uploads loses the progress within the current
 * candidate, but not the candidates already ruled out.
 */
#include "same_contents.h"

#include <algorithm>

#include "dosfiles.h"
#include "vetting.h"

namespace {

using Clock = std::chrono::steady_clock;

// The deadline is looked at between pieces, so this bounds the reading done past it: 150000 bytes
// go as 65536, 65536 and 18928.
constexpr std::int32_t pieceLength = 65536;

// The comparison open: the two files and how far they agree.
struct OpenCompare {
    std::string upload, board;
    std::int32_t length = 0;
    std::int32_t compared = 0;
    bool isOpen = false;
};

OpenCompare compare;

void closeCompare() {
    if (compare.isOpen) close_files({contentsUploadFile, contentsBoardFile});
    compare = OpenCompare{};
}

// Opens the pair; false when they cannot both be read as files of one length.
bool openCompare(const std::string& upload, const std::string& board) {
    closeCompare();
    compare.upload = upload;
    compare.board = board;
    // Set before the opens, so that closeCompare also closes the upload when the board's file
    // fails to open.
    compare.isOpen = true;
    open_file(upload, contentsUploadFile, 0, mode_input);
    if (file_error_code() != 0) return false;
    open_file(board, contentsBoardFile, 0, mode_input);
    if (file_error_code() != 0) return false;
    compare.length = file_length(contentsUploadFile);
    return compare.length == file_length(contentsBoardFile);
}

// One piece more of the pair: -1 a difference, 1 the same to the end, 0 not known yet.
int comparePiece() {
    const std::int32_t piece = std::min(pieceLength, compare.length - compare.compared);
    std::string a(static_cast<std::size_t>(piece), '\0'), b(static_cast<std::size_t>(piece), '\0');
    read_bytes(contentsUploadFile, a);
    // A failed read counts as a difference: the candidate is passed over, not reported as the
    // same.
    if (file_error_code() != 0) return -1;
    read_bytes(contentsBoardFile, b);
    if (file_error_code() != 0 || a != b) return -1;
    compare.compared += piece;
    return compare.compared >= compare.length ? 1 : 0;
}

}  // namespace

bool compareContentsSlice(const std::string& upload, ContentsProgress& progress, Clock::time_point deadline,
                          std::string& sameAs) {
    sameAs.clear();
    if (!progress.started) {
        progress.started = true;
        // The length is read through the pair's own file number, so a pair left open for another
        // upload goes first.
        closeCompare();
        close_files({contentsUploadFile});
        open_file(upload, contentsUploadFile, 0, mode_input);
        const std::int32_t length = file_error_code() == 0 ? file_length(contentsUploadFile) : 0;
        close_files({contentsUploadFile});
        // An empty upload is the same as every empty file: nothing worth telling.
        if (length > 0)
            for (std::string& file : boardFilesOfSize(length))
                if (same_file(file, upload) == 0) progress.candidates.push_back(std::move(file));
    }
    while (progress.next < progress.candidates.size()) {
        if (Clock::now() >= deadline) return false;
        const std::string& board = progress.candidates[progress.next];
        if (!compare.isOpen || compare.upload != upload || compare.board != board) {
            if (!openCompare(upload, board)) {
                closeCompare();
                ++progress.next;
                continue;
            }
        }
        const int verdict = comparePiece();
        if (verdict == 0) continue;
        // board refers to the candidate list, not to compare, so it outlives this reset.
        closeCompare();
        if (verdict > 0) {
            sameAs = board;
            return true;
        }
        ++progress.next;
    }
    return true;
}

void closeContentsCompare() { closeCompare(); }
