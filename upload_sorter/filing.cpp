// The entry blocks of the move phase, appended to the DIRxx files and Uploads.tmp.
//
// Each block goes out in one write, so it is whole in the file as soon as its entry is
// done, at the file's end as it is then (other programs may append to a DIRxx file too).
// A file stays open while block follows block into it (one open for a run of entries to
// the same DIRxx file); a write that fails takes back only its own bytes, so the blocks
// before it stay filed and the next block goes through a new open. Blocks a stopped run
// already wrote are found, not written twice.
#include "move_plan.h"

#include <map>

#include "browse.h"
#include "dosfiles.h"

namespace {

constexpr int checkFile = 6;

struct Output {
    std::string path;
    std::int32_t matchedTo = 0;   // the stopped run's blocks found so far end here
    bool matching = false;        // its next block may still be there
    bool filed = false;           // holds a block of this plan
};

std::vector<Output> outputs;
std::map<std::string, std::size_t> outputByName;

// The file a numbered file is appended to through its present open.
struct AppendRun {
    int number = 0;
    std::string name;   // in upper case; "" while closed
};

std::vector<AppendRun> appendRuns;

Output& outputOf(const std::string& path) {
    const auto [at, added] = outputByName.emplace(upperCase(path), outputs.size());
    if (added) outputs.push_back({path, 0, false, false});
    return outputs[at->second];
}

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

// Whether the file holds the block at the offset (0 = the first byte).
bool holdsAt(const std::string& path, std::int32_t offset, const std::string& block) {
    close_files({checkFile});
    open_file(path, checkFile, 0, mode_input);
    if (file_error_code() != 0) return false;
    bool holds = file_length(checkFile) - offset >= static_cast<std::int32_t>(block.size());
    if (holds) {
        std::string found(block.size(), ' ');
        seek_file(checkFile, static_cast<std::uint32_t>(offset) + 1);
        read_bytes(checkFile, found);
        holds = file_error_code() == 0 && found == block;
    }
    close_files({checkFile});
    return holds;
}

// What the stopped run wrote after the blocks found (a block cut short, blocks it filed
// otherwise) goes; Ctrl-Z marks alone stay, for the append to take their place.
void cutAfterMatched(const Output& output) {
    close_files({checkFile});
    open_file(output.path, checkFile, 0, mode_input);
    if (file_error_code() != 0) return;
    const std::int32_t length = file_length(checkFile);
    std::string rest(static_cast<std::size_t>(length > output.matchedTo ? length - output.matchedTo : 0), ' ');
    seek_file(checkFile, static_cast<std::uint32_t>(output.matchedTo) + 1);
    if (!rest.empty()) read_bytes(checkFile, rest);
    close_files({checkFile});
    if (rest.find_first_not_of('\x1A') == std::string::npos) return;
    open_file(output.path, checkFile, 0, mode_binary);
    seek_file(checkFile, static_cast<std::uint32_t>(output.matchedTo) + 1);
    truncate_file(checkFile);
    close_files({checkFile});
}

bool writeThroughNewOpen(AppendRun& run, const std::string& path, const std::string& bytes) {
    open_file(path, run.number, 0, mode_append);
    if (file_error_code() != 0) return false;
    run.name = upperCase(path);
    write_bytes(run.number, bytes);
    return file_error_code() == 0;
}

bool append(int number, const std::string& path, const std::string& block) {
    AppendRun& run = appendRunOf(number);
    if (!run.name.empty() && run.name != upperCase(path)) closeRun(run);
    bool written = false;
    if (run.name.empty()) {
        written = writeThroughNewOpen(run, path, block);
    } else {
        write_bytes(number, block);
        written = file_error_code() == 0;
    }
    // A file whose write failed refuses the rest of this open.
    if (!written) closeRun(run);
    return written;
}

}  // namespace

void startFiling(const std::vector<PlannedOutput>& planned) {
    outputs.clear();
    outputByName.clear();
    for (const PlannedOutput& output : planned) {
        Output& out = outputOf(output.path);
        out.matchedTo = output.start;
        out.matching = output.stoppedRun;
    }
}

bool fileBlock(int fileNumber, const std::string& path, const std::string& block) {
    Output& output = outputOf(path);
    output.filed = true;
    if (output.matching) {
        if (holdsAt(path, output.matchedTo, block)) {
            output.matchedTo += static_cast<std::int32_t>(block.size());
            return true;
        }
        output.matching = false;
        cutAfterMatched(output);
    }
    return append(fileNumber, path, block);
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
