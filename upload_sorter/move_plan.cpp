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
    const std::int32_t start = text_length(probeFile);
    close_files({probeFile});
    return start;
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

std::string uploadsTmpPath() { return sortdesk.config.bbsDir + "\\Uploads.tmp"; }

EntryLines plannedLines(const PlannedEntry& entry) {
    if (!entry.description.empty())
        return {entry.description.front(), {entry.description.begin() + 1, entry.description.end()}};
    if (entry.unlisted) return {entry.line, {}};
    return baseLines(entry.number);
}

UploadEntry plannedUpload(const PlannedEntry& planned) {
    UploadEntry entry = uploadEntry(planned.number);
    EntryLines lines = plannedLines(planned);
    entry.number = planned.number;
    entry.line = std::move(lines.line);
    entry.continuations = std::move(lines.continuations);
    entry.held = planned.held;
    return entry;
}

std::string asDirectory(const std::string& path) {
    if (path.empty() || path.back() == '\\' || path.back() == '/') return path;
    return path + "\\";
}

MovePlan planMoves(std::vector<std::string>& notice) {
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
    // The stopped run's plan governs the entries it planned; the others (uploads appended
    // or found since) are planned afresh.
    const MovePlan stopped = takeOverStoppedRun(plan, notice);
    if (plan.workMark.empty()) plan.workMark = newWorkMark();
    markFirstToDestinations(plan);
    planOutputs(plan, stopped);
    return plan;
}
