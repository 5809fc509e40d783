// The move phase's plan: every entry resolved with the control directory it was assigned
// under, the first entry to each destination, and where each output file's first block
// goes.
#include "move_plan.h"

#include <map>
#include <optional>

#include "browse.h"
#include "dosfiles.h"
#include "screen.h"

namespace {

constexpr int probeFile = 6;

// The control directories the entries were assigned under, each read once.
class ControlDirectories {
public:
    const ControlDirectory& of(int index) {
        if (index == sortdesk.currentControl) return sortdesk.control;
        const std::size_t slot = index < 0 ? 0 : static_cast<std::size_t>(index);
        if (slot >= read.size()) read.resize(slot + 1);
        if (!read[slot]) {
            read[slot].emplace();
            const std::vector<std::string>& files = sortdesk.config.controlFiles;
            readControlFile(index >= 0 && slot < files.size() ? files[slot] : std::string(), *read[slot]);
        }
        return *read[slot];
    }

private:
    std::vector<std::optional<ControlDirectory>> read;
};

// Where an append to the file starts: its end, or the first of the Ctrl-Z marks it ends
// with. 0 for a file that does not exist yet.
std::int32_t appendStart(const std::string& path) {
    close_files({probeFile});
    open_file(path, probeFile, 0, mode_input);
    if (file_error_code() != 0) return 0;
    std::int32_t start = file_length(probeFile);
    std::string tail;
    while (start > 0) {
        const std::int32_t from = start > 512 ? start - 512 : 0;
        tail.assign(static_cast<std::size_t>(start - from), ' ');
        seek_file(probeFile, static_cast<std::uint32_t>(from) + 1);
        read_bytes(probeFile, tail);
        const std::size_t text = tail.find_last_not_of('\x1A');
        if (text != std::string::npos) {
            start = from + static_cast<std::int32_t>(text) + 1;
            break;
        }
        start = from;
    }
    close_files({probeFile});
    return start;
}

// An unlisted upload is known by its folder and name.
std::string uploadKey(const PlannedEntry& entry) { return upperCase(entry.uploadDir + fileNameOf(entry.line)); }

// What the entry files, for the entry and the listing: the stopped run's choice stands.
void takeDescription(const PlannedEntry& entry) {
    if (entry.description.empty()) return clearDescription(entry.number);
    EntryLines lines;
    lines.line = entry.description.front();
    lines.continuations.assign(entry.description.begin() + 1, entry.description.end());
    setDescription(entry.number, lines);
}

// The stopped run's plan governs the entries it planned, when the listing still begins
// with them; the others (uploads appended since) are planned afresh. Its unlisted uploads
// follow its listed entries, in its order (the order of their blocks in the files), each
// taking the place of this run's entry for the same upload, or added when this run did
// not find it (its file was moved already).
MovePlan takeOverStoppedRun(MovePlan& plan) {
    MovePlan stopped;
    if (!readJournal(stopped)) return {};
    plan.stoppedRunFound = true;
    std::vector<PlannedEntry> listed, unlisted;
    for (PlannedEntry& entry : stopped.entries) (entry.unlisted ? unlisted : listed).push_back(entry);
    const std::size_t listedNow = static_cast<std::size_t>(sortdesk.listing.entryCount);
    if (listed.size() > listedNow) return {};
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (listed[i].number != plan.entries[i].number || listed[i].line != plan.entries[i].line) return {};
    plan.stoppedRunFollowed = true;

    std::vector<PlannedEntry> entries(listed.begin(), listed.end());
    std::map<std::string, bool> adopted;
    for (PlannedEntry& entry : unlisted) {
        entry.number = adoptUnlistedUpload(entry.uploadDir, entry.line);
        adopted.emplace(uploadKey(entry), true);
        entries.push_back(entry);
    }
    for (std::size_t i = listed.size(); i < plan.entries.size(); ++i)
        if (!plan.entries[i].unlisted || !adopted.count(uploadKey(plan.entries[i]))) entries.push_back(plan.entries[i]);
    plan.entries = std::move(entries);
    for (const PlannedEntry& entry : plan.entries)
        if (entry.stoppedRun) takeDescription(entry);
    return stopped;
}

// The lines the entry files when they are not its base lines.
std::vector<std::string> revisedLines(int number) {
    if (sortdesk.listing.revisions.count(number) == 0) return {};
    const UploadEntry entry = uploadEntry(number);
    EntryLines lines{entry.line, entry.continuations};
    if (lines == baseLines(number)) return {};
    std::vector<std::string> all{lines.line};
    all.insert(all.end(), lines.continuations.begin(), lines.continuations.end());
    return all;
}

// Which entries are the first to go to their destination. (Whether a file had the name
// before is not asked: a name check per entry would cost more than the whole journal,
// and the next run tells the stopped run's copy by its bytes.)
void markFirstToDestinations(MovePlan& plan) {
    std::map<std::string, bool> claimed;
    for (PlannedEntry& entry : plan.entries) {
        const std::string name = fileNameOf(entry.line);
        if (entry.held || entry.dirFile.empty() || !isPlainName(name)) continue;
        const bool first = claimed.emplace(upperCase(entry.targetPath + name), true).second;
        if (!entry.stoppedRun) entry.firstToDestination = first;
    }
}

void planOutputs(MovePlan& plan, const MovePlan& stopped) {
    std::map<std::string, bool> planned;
    for (const PlannedOutput& output : stopped.outputs)
        if (planned.emplace(upperCase(output.path), true).second) plan.outputs.push_back(output);
    auto add = [&](const std::string& path) {
        if (planned.emplace(upperCase(path), true).second) plan.outputs.push_back({path, appendStart(path), false});
    };
    add(uploadsTmpPath());
    for (const PlannedEntry& entry : plan.entries)
        if (!entry.held && !entry.dirFile.empty()) add(entry.dirFile);
}

}  // namespace

std::string asDirectory(const std::string& path) {
    if (path.empty() || path.back() == '\\' || path.back() == '/') return path;
    return path + "\\";
}

std::string uploadsTmpPath() { return sortdesk.config.bbsDir + "\\Uploads.tmp"; }

MovePlan planMoves() {
    MovePlan plan;
    ControlDirectories controls;
    for (int number = 1; number <= offeredCount(); ++number) {
        PlannedEntry entry;
        entry.number = number;
        const UploadEntry upload = uploadEntry(number);
        entry.line = baseLines(number).line;
        entry.held = upload.held;
        entry.unlisted = upload.unlisted;
        entry.description = revisedLines(number);
        const Assignment assignment = assignmentOf(number);
        // An unlisted upload is moved from where it was found.
        if (entry.unlisted) entry.uploadDir = upload.uploadDir;
        if (!entry.held) {
            const ControlDirectory& control = controls.of(assignment.control);
            if (!entry.unlisted) entry.uploadDir = asDirectory(control.uploadDir);
            entry.targetPath = asDirectory(targetPathOf(control, assignment.target));
            if (!entry.targetPath.empty() && assignment.dirNumber >= 1)
                entry.dirFile = control.dirFilePrefix + number_text(assignment.dirNumber);
        }
        plan.entries.push_back(std::move(entry));
    }
    const MovePlan stopped = takeOverStoppedRun(plan);
    markFirstToDestinations(plan);
    planOutputs(plan, stopped);
    return plan;
}
