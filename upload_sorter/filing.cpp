// The entry blocks of the move phase, appended to the DIRxx files and Uploads.tmp.
//
// Each block goes out in one write, so it is whole in the file as soon as its entry is
// done, at the file's end as it is then (other programs may append to a DIRxx file too).
// A file stays open while block follows block into it (one open for a run of entries to
// the same DIRxx file). An entry is filed whole or not at all, and no other writer's byte
// is ever cut: a write that fails takes back only its own bytes (cut off while no other
// program can be writing the file and nothing follows them, else blanked into a blank
// line), the blocks before it stay filed, and the next block goes through a new open.
//
// Blocks a stopped run wrote are found, not written twice. From its start offset on, a
// file holds the stopped run's blocks in the order of its plan (the last one maybe cut
// short, or taken back as a blank line) and whatever other writers appended among and
// after them. Only the stopped run's own bytes are ever taken back, by the same rule: the
// part after the last byte another writer wrote, when the block that comes next is not
// found there.
#include "move_plan.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "browse.h"
#include "dosfiles.h"
#include "screen.h"

namespace {

constexpr int checkFile = 6;
constexpr char endMark = '\x1A';

// What a stopped run may have written to one file: the blocks of its entries that go
// there (an entry not moved is set aside into Uploads.tmp as it stood), each of the lines
// its plan files, looked up by its first line.
struct StoppedBlocks {
    std::vector<std::string> blocks;
    std::unordered_map<std::string, std::vector<std::size_t>> byFirstLine;
    std::size_t longest = 0;
    std::size_t total = 0;   // all of them together
};

StoppedBlocks stoppedBlocksOf(const std::string& path, const std::vector<PlannedEntry>& entries) {
    StoppedBlocks found;
    const bool uploadsTmp = upperCase(path) == upperCase(uploadsTmpPath());
    for (const PlannedEntry& entry : entries) {
        if (!entry.stoppedRun) continue;
        const bool here = uploadsTmp || (!entry.held && upperCase(entry.dirFile) == upperCase(path));
        if (!here) continue;
        // Uploads.tmp has a held entry without its "/" and one set aside as it stood; a
        // DIRxx file has an entry without the "/" the sysop released.
        const UploadEntry upload = plannedUpload(entry);
        const bool heldForm = uploadsTmp ? entry.held : isHeldLine(upload.line);
        std::string block = entryBlock(upload, heldForm);
        found.longest = std::max(found.longest, block.size());
        found.total += block.size();
        found.byFirstLine[block.substr(0, block.find('\n') + 1)].push_back(found.blocks.size());
        found.blocks.push_back(std::move(block));
    }
    return found;
}

// The file's bytes from the offset (0 = the first byte) to its end; "" when it cannot be
// read.
std::string bytesFrom(const std::string& path, std::int32_t offset) {
    close_files({checkFile});
    open_file(path, checkFile, 0, mode_input);
    if (file_error_code() != 0) return {};
    const std::int32_t length = file_length(checkFile);
    std::string bytes(static_cast<std::size_t>(length > offset ? length - offset : 0), ' ');
    seek_file(checkFile, static_cast<std::uint32_t>(offset) + 1);
    if (!bytes.empty()) read_bytes(checkFile, bytes);
    if (file_error_code() != 0) bytes.clear();
    close_files({checkFile});
    return bytes;
}

// The stopped run's part of a file read as what it is made of.
struct Region {
    bool startsWithItsOwn = true;   // no other writer's byte at the start offset
    std::size_t ownTail = 0;        // from here on only the stopped run's bytes
    std::vector<std::pair<std::size_t, std::size_t>> ownBlocks;   // its whole blocks: offset, length
};

// The block of the stopped run at the offset, or none (the index past the end).
std::size_t blockAt(const std::string& bytes, std::size_t at, const StoppedBlocks& stopped) {
    const std::size_t lineEnd = bytes.find('\n', at);
    if (lineEnd == std::string::npos) return stopped.blocks.size();
    const auto candidates = stopped.byFirstLine.find(bytes.substr(at, lineEnd + 1 - at));
    if (candidates == stopped.byFirstLine.end()) return stopped.blocks.size();
    for (std::size_t k : candidates->second)
        if (bytes.compare(at, stopped.blocks[k].size(), stopped.blocks[k]) == 0) return k;
    return stopped.blocks.size();
}

// Whether the bytes from the offset to the end are the beginning of one of the stopped
// run's blocks: its last write, cut short.
bool cutShortAt(const std::string& bytes, std::size_t at, const StoppedBlocks& stopped) {
    const std::size_t rest = bytes.size() - at;
    if (rest >= stopped.longest) return false;
    return std::any_of(stopped.blocks.begin(), stopped.blocks.end(), [&](const std::string& block) {
        return block.size() > rest && bytes.compare(at, rest, block, 0, rest) == 0;
    });
}

// Where the line that starts at the offset ends: after its LF, or after a CR that no LF
// follows (a line end as DOS readers take it, and what a one-byte take-back leaves).
std::size_t lineEndAfter(const std::string& bytes, std::size_t at) {
    for (std::size_t k = at; k < bytes.size(); ++k)
        if (bytes[k] == '\n' || (bytes[k] == '\r' && (k + 1 == bytes.size() || bytes[k + 1] != '\n'))) return k + 1;
    return bytes.size();
}

// Whether the file begins with what a take-back of the stopped run's own bytes leaves
// where it could not cut them (a failed write's, or the cut-short tail of a run stopped
// before it, while another program had the file open or wrote after them): blanks ending
// in CR LF no longer than its blocks together, or a lone CR.
bool takenBackAtStart(const std::string& bytes, const StoppedBlocks& stopped) {
    const std::size_t blanks = bytes.find_first_not_of(' ');
    if (blanks == std::string::npos || bytes[blanks] != '\r') return false;
    const bool lineEnd = blanks + 1 < bytes.size() && bytes[blanks + 1] == '\n';
    if (!lineEnd) return blanks == 0 && !stopped.blocks.empty();
    return blanks + 2 <= stopped.total;
}

// The stopped run's blocks begin at line starts; every other line is another writer's
// (Ctrl-Z marks at the end are kept as they are: an append takes their place), and so is
// a blank line its take-back left.
Region readRegion(const std::string& bytes, const StoppedBlocks& stopped) {
    Region region;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t block = blockAt(bytes, at, stopped);
        if (block < stopped.blocks.size()) {
            region.ownBlocks.emplace_back(at, stopped.blocks[block].size());
            at += stopped.blocks[block].size();
            continue;
        }
        if (cutShortAt(bytes, at, stopped)) break;
        if (bytes.find_first_not_of(endMark, at) == std::string::npos) {
            region.ownTail = bytes.size();
            break;
        }
        if (at == 0) region.startsWithItsOwn = takenBackAtStart(bytes, stopped);
        at = lineEndAfter(bytes, at);
        region.ownTail = at;
    }
    return region;
}

// One output file of the plan, and for a stopped run's output what this run has found of
// its part: its bytes as read before the first block, the blocks accounted for up to
// matchedTo (offsets from start).
struct Output {
    std::string path;
    bool filed = false;
    bool stopped = false;
    std::int32_t start = 0;
    std::string bytes;
    Region region;
    std::size_t matchedTo = 0;
    std::size_t nextOwn = 0;   // the first of its blocks that may stand after matchedTo
};

std::vector<Output> outputs;
std::map<std::string, std::size_t> outputByName;

Output& outputOf(const std::string& path) {
    const auto [at, added] = outputByName.emplace(upperCase(path), outputs.size());
    if (added) outputs.push_back({path, false, false, 0, {}, {}, 0, 0});
    return outputs[at->second];
}

// Among other writers' bytes a block of the stopped run is found wherever it stands
// after the last one found; in the tail that is the stopped run's alone only where the
// next block goes.
bool foundBefore(Output& output, const std::string& block) {
    const auto& own = output.region.ownBlocks;   // in the order they stand
    while (output.nextOwn < own.size() && own[output.nextOwn].first < output.matchedTo) ++output.nextOwn;
    for (std::size_t k = output.nextOwn; k < own.size() && own[k].first + own[k].second <= output.region.ownTail; ++k) {
        const auto [offset, length] = own[k];
        if (length == block.size() && output.bytes.compare(offset, length, block) == 0) {
            output.matchedTo = offset + length;
            return true;
        }
    }
    const std::size_t next = std::max(output.matchedTo, output.region.ownTail);
    if (next + block.size() > output.bytes.size() || output.bytes.compare(next, block.size(), block) != 0) return false;
    output.matchedTo = next + block.size();
    return true;
}

// The stopped run's tail from where the next block goes is taken back, once its bytes are
// checked to be still those read: cut off while no other program can be writing the file
// and nothing follows it, else blanked (another writer may have appended after it since).
// Bytes that changed meanwhile stay, and its blocks count as found wherever they stand.
void cutStoppedTail(Output& output) {
    const std::size_t from = std::max(output.matchedTo, output.region.ownTail);
    if (from >= output.bytes.size()) return;
    const std::int32_t cutAt = output.start + static_cast<std::int32_t>(from);
    const std::string tail = output.bytes.substr(from);
    close_files({checkFile});
    open_file(output.path, checkFile, 0, mode_append);
    std::string now(tail.size(), ' ');
    bool same = file_error_code() == 0 && file_length(checkFile) - cutAt >= static_cast<std::int32_t>(tail.size());
    if (same) {
        seek_file(checkFile, static_cast<std::uint32_t>(cutAt) + 1);
        read_bytes(checkFile, now);
        same = file_error_code() == 0 && now == tail;
    }
    if (same) {
        take_back_text(checkFile, cutAt + 1, static_cast<std::int32_t>(tail.size()));
        same = file_error_code() == 0;
    }
    close_files({checkFile});
    if (same)
        output.bytes.resize(from);
    else
        output.region.ownTail = output.bytes.size();
}

// The file a numbered file is appended to through its present open.
struct AppendRun {
    int number = 0;
    std::string name;   // in upper case; "" while closed
};

std::vector<AppendRun> appendRuns;

AppendRun& appendRunOf(int number) {
    for (AppendRun& run : appendRuns)
        if (run.number == number) return run;
    appendRuns.push_back({number, ""});
    return appendRuns.back();
}

void closeRun(AppendRun& run) {
    if (!run.name.empty()) close_files({run.number});
    run.name.clear();
}

// The file error code of the write, 0 when the bytes went in whole.
int writeThroughNewOpen(AppendRun& run, const std::string& path, const std::string& bytes) {
    open_file(path, run.number, 0, mode_append);
    if (file_error_code() != 0) return file_error_code();
    run.name = upperCase(path);
    write_bytes(run.number, bytes);
    return file_error_code();
}

std::string failureOf(const std::string& path, int error) {
    const std::string words = file_error_words(error);
    return lastNameOf(path) + " cannot be written (" + (words.empty() ? "error " + number_text(error) : words) + ")";
}

}  // namespace

bool appendBlock(int number, const std::string& path, const std::string& block, std::string& failure) {
    AppendRun& run = appendRunOf(number);
    if (!run.name.empty() && run.name != upperCase(path)) closeRun(run);
    int error = 0;
    if (run.name.empty()) {
        error = writeThroughNewOpen(run, path, block);
    } else {
        write_bytes(number, block);
        error = file_error_code();
    }
    if (error == 0) return true;
    failure = failureOf(path, error);
    // A file whose write failed refuses the rest of this open.
    closeRun(run);
    return false;
}

void closeAppended(int number) { closeRun(appendRunOf(number)); }

std::string lastNameOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string entryBlock(const UploadEntry& entry, bool heldForm) {
    const std::string& line = entry.line;
    std::string block = heldForm && line.size() >= 23 ? line.substr(0, 22) + " " + line.substr(23) : line;
    block += "\r\n";
    for (const std::string& continuation : entry.continuations) block += continuation + "\r\n";
    if (!entry.continuations.empty()) block += " \r\n";
    return block;
}

bool stoppedRunStartsAt(const std::string& path, std::int32_t start, const std::vector<PlannedEntry>& entries) {
    return readRegion(bytesFrom(path, start), stoppedBlocksOf(path, entries)).startsWithItsOwn;
}

void startFiling(const MovePlan& plan) {
    outputs.clear();
    outputByName.clear();
    for (const PlannedOutput& planned : plan.outputs) {
        Output& output = outputOf(planned.path);
        output.start = planned.start;
        output.stopped = planned.stoppedRun;
        if (!output.stopped) continue;
        output.bytes = bytesFrom(planned.path, planned.start);
        output.region = readRegion(output.bytes, stoppedBlocksOf(planned.path, plan.entries));
    }
}

bool fileBlock(int fileNumber, const std::string& path, const std::string& block, std::string& failure) {
    Output& output = outputOf(path);
    output.filed = true;
    if (output.stopped) {
        if (foundBefore(output, block)) return true;
        cutStoppedTail(output);
    }
    return appendBlock(fileNumber, path, block, failure);
}

void endFiling() {
    for (AppendRun& run : appendRuns) closeRun(run);
    // On disk before the listing lets go of the entries.
    for (const Output& output : outputs) {
        if (!output.filed) continue;
        open_file(output.path, checkFile, 0, mode_input);
        if (file_error_code() == 0) commit_file(checkFile);
        close_files({checkFile});
    }
}
