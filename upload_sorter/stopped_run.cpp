// What a run stopped in its move phase left behind: its journal, checked against this
// BBS before anything is done from it, and the work files of its copies.
//
// The journal lies in the BBS directory, where others than the sysop may write, and a
// disk or an editor may damage it; so it is followed only where everything it says is
// something the stopped run itself could have said: every path one the BBS's control
// directory files name, every unlisted upload's entry line one made for an upload, every
// description one D and E make of the entry's own lines, every start offset inside its
// file, and at each offset the stopped run's own bytes. Any other journal is set aside
// under another name, said so at the end of the move phase, and nothing at all is done
// from it.
#include "move_plan.h"

#include <algorithm>
#include <set>

#include "browse.h"
#include "dosfiles.h"
#include "screen.h"

namespace {

constexpr int probeFile = 6;
// The stopped run's part of a file is read whole; more than this from its start offset
// to its end no listing ever made.
constexpr std::int32_t regionLimit = 64 * 1024 * 1024;

// A DIRxx file of the control directory: its prefix and a number 1 to 32767, as the move
// phase writes it (no leading zero).
bool isDirFileOf(const ControlDirectory& control, const std::string& path) {
    const std::string& prefix = control.dirFilePrefix;
    if (path.size() <= prefix.size() || path.size() > prefix.size() + 5 || !path.starts_with(prefix)) return false;
    const std::string number = path.substr(prefix.size());
    if (number.find_first_not_of("0123456789") != std::string::npos || number[0] == '0') return false;
    return std::stol(number) <= 32767;
}

bool isTargetOf(const ControlDirectory& control, const std::string& path) {
    for (int t = 1; t <= control.downloadCount + control.extraCount; ++t)
        if (asDirectory(targetPathOf(control, t)) == path) return true;
    return false;
}

// Whether the control directory names the entry's target and DIRxx file (an entry
// without a target names neither).
bool targetNamedBy(const ControlDirectory& control, const PlannedEntry& entry) {
    if (entry.targetPath.empty() && entry.dirFile.empty()) return true;
    return isTargetOf(control, entry.targetPath) && (entry.dirFile.empty() || isDirFileOf(control, entry.dirFile));
}

// Whether the control directory files of dirmast name every path of the entry. A listed
// entry's upload directory, target and DIRxx file all belong to one of them. An upload
// nobody listed lies in a folder unlisted uploads are looked for in, and its target and
// DIRxx file belong to any one of them (a held one has neither).
bool namedByControlFiles(const PlannedEntry& entry, const std::vector<ControlDirectory>& controls,
                         const std::set<std::string>& unlistedFolders) {
    if (entry.unlisted) {
        if (!unlistedFolders.count(entry.uploadDir)) return false;
        if (entry.held) return entry.targetPath.empty() && entry.dirFile.empty();
        return std::any_of(controls.begin(), controls.end(),
                           [&](const ControlDirectory& control) { return targetNamedBy(control, entry); });
    }
    if (entry.held) return true;
    if (entry.targetPath.empty() && entry.dirFile.empty() && entry.uploadDir.empty()) return true;
    return std::any_of(controls.begin(), controls.end(), [&](const ControlDirectory& control) {
        return asDirectory(control.uploadDir) == entry.uploadDir && targetNamedBy(control, entry);
    });
}

// The lines the entry's description replaces: the listing's (the listing begins with the
// stopped run's listed entries), or an unlisted upload's entry line alone.
EntryLines baseLinesOf(const PlannedEntry& entry) {
    return entry.unlisted ? EntryLines{entry.line, {}} : baseLines(entry.number);
}

// Why the entry's lines are none the stopped run could have planned: an unlisted upload's
// entry line is one made for an upload, a description one D and E make of its base lines.
std::string lineFaultOf(const PlannedEntry& entry) {
    if (entry.unlisted && !isMadeEntryLine(entry.line)) return "an entry line not made for an upload";
    if (!entry.description.empty() && !isDescriptionOf(entry.description, baseLinesOf(entry)))
        return "a description D and E could not make";
    return {};
}

// The output files: Uploads.tmp or a DIRxx file of one of the journal's entries, each
// once, and every entry's DIRxx file among them.
bool outputsNamedByEntries(const MovePlan& stopped) {
    std::set<std::string> named{upperCase(uploadsTmpPath())}, outputs;
    for (const PlannedEntry& entry : stopped.entries)
        if (!entry.held && !entry.dirFile.empty()) named.insert(upperCase(entry.dirFile));
    for (const PlannedOutput& output : stopped.outputs)
        if (!named.count(upperCase(output.path)) || !outputs.insert(upperCase(output.path)).second) return false;
    for (const PlannedEntry& entry : stopped.entries)
        if (!entry.held && !entry.dirFile.empty() && !outputs.count(upperCase(entry.dirFile))) return false;
    return true;
}

// The file's length, 0 when there is no such file.
std::int32_t lengthOf(const std::string& path) {
    close_files({probeFile});
    open_file(path, probeFile, 0, mode_input);
    if (file_error_code() != 0) return 0;
    const std::int32_t length = file_length(probeFile);
    close_files({probeFile});
    return length;
}

// An upload nobody listed is known by its folder and name.
std::string uploadKey(const PlannedEntry& entry) { return upperCase(entry.uploadDir + fileNameOf(entry.line)); }

// Why a journal cannot be followed here, and the entry or the file it is about.
struct Fault {
    std::string reason, where;
};

// Why the stopped run's plan cannot be followed here; no reason when it can.
Fault faultOf(const MovePlan& stopped) {
    std::vector<ControlDirectory> controls(static_cast<std::size_t>(sortdesk.config.controlCount));
    for (std::size_t i = 0; i < controls.size(); ++i) readControlFile(sortdesk.config.controlFiles[i], controls[i]);
    const std::vector<std::string> folders = unlistedUploadFolders();
    const std::set<std::string> unlistedFolders(folders.begin(), folders.end());
    std::set<std::string> unlistedUploads;
    for (const PlannedEntry& entry : stopped.entries) {
        if (entry.unlisted && !unlistedUploads.insert(uploadKey(entry)).second)
            return {"an upload planned twice", "entry " + number_text(entry.number)};
        if (!namedByControlFiles(entry, controls, unlistedFolders))
            return {"a path no control file names", "entry " + number_text(entry.number)};
        const std::string lineFault = lineFaultOf(entry);
        if (!lineFault.empty()) return {lineFault, "entry " + number_text(entry.number)};
    }
    if (!outputsNamedByEntries(stopped)) return {"a path no control file names", {}};
    for (const PlannedOutput& output : stopped.outputs) {
        const std::int32_t length = lengthOf(output.path);
        if (output.start > length || length - output.start > regionLimit)
            return {"an offset outside its file", output.path};
    }
    for (const PlannedOutput& output : stopped.outputs)
        if (!stoppedRunStartsAt(output.path, output.start, stopped.entries))
            return {"other bytes where its blocks begin", output.path};
    return {};
}

// The stopped run's listed entries, which come before its unlisted uploads.
std::size_t listedCount(const MovePlan& stopped) {
    return static_cast<std::size_t>(std::count_if(stopped.entries.begin(), stopped.entries.end(),
                                                  [](const PlannedEntry& entry) { return !entry.unlisted; }));
}

// The listing still begins with the entries the stopped run planned.
bool listingBeginsWith(const MovePlan& stopped, const MovePlan& plan) {
    const std::size_t listed = listedCount(stopped);
    if (listed > static_cast<std::size_t>(sortdesk.listing.entryCount)) return false;
    for (std::size_t i = 0; i < listed; ++i)
        if (stopped.entries[i].line != plan.entries[i].line) return false;
    return true;
}

// Kept under another name for the sysop to look at; the notice says so and why (naming
// a file by its last part, to fit the row), and so does standard error at the end.
void setAside(const Fault& fault, MovePlan& plan, std::vector<std::string>& notice) {
    if (file_exists(setAsideJournalPath())) delete_file(setAsideJournalPath());
    rename_file(journalPath(), setAsideJournalPath());
    const std::string what = error_pending() ? "not used" : "set aside as UPLOADS.JNX";
    notice.push_back("Journal UPLOADS.JNL " + what + ", nothing done from it:");
    notice.push_back("  " + fault.reason + (fault.where.empty() ? std::string() : ": " + lastNameOf(fault.where)));
    plan.stoppedJournal = StoppedJournal::setAside;
    plan.setAsideWords = "UPLOADS.JNL of a stopped run " + what + ", nothing done from it: " + fault.reason +
                         (fault.where.empty() ? std::string() : ": " + fault.where);
    report_at_end(plan.setAsideWords);
}

// The stopped run's copies grew under its mark in the folders its plan names: the target
// folders, the upload folders (a file moved back across drives) and the BBS directory
// (the listing's backup).
void removeCopyLeftovers(const MovePlan& stopped) {
    if (stopped.workMark.empty()) return;
    std::set<std::string> folders;
    auto clear = [&](const std::string& folder) {
        if (!folder.empty() && folders.insert(upperCase(folder)).second)
            remove_copy_leftovers(folder, stopped.workMark);
    };
    clear(sortdesk.config.bbsDir + "\\");
    for (const PlannedEntry& entry : stopped.entries) {
        if (entry.targetPath.empty()) continue;
        clear(entry.targetPath);
        clear(entry.uploadDir);
    }
}

// The stopped run's entries take the place of this run's: its listed entries, then its
// unlisted uploads in its order (the order of their blocks in the files), each in the
// place of this run's entry for the same upload, or added when this run did not find the
// upload (moved already, or still arriving); then this run's other entries.
void followStoppedRun(const MovePlan& stopped, MovePlan& plan) {
    const std::size_t listed = listedCount(stopped);
    const auto listedEnd = stopped.entries.begin() + static_cast<std::ptrdiff_t>(listed);
    std::vector<PlannedEntry> entries(stopped.entries.begin(), listedEnd);
    std::set<std::string> adopted;
    for (std::size_t i = listed; i < stopped.entries.size(); ++i) {
        PlannedEntry entry = stopped.entries[i];
        entry.number = adoptUnlistedUpload(entry.uploadDir, entry.line);
        adopted.insert(uploadKey(entry));
        entries.push_back(std::move(entry));
    }
    for (std::size_t i = listed; i < plan.entries.size(); ++i)
        if (!plan.entries[i].unlisted || !adopted.count(uploadKey(plan.entries[i]))) entries.push_back(plan.entries[i]);
    plan.entries = std::move(entries);
}

}  // namespace

MovePlan takeOverStoppedRun(MovePlan& plan, std::vector<std::string>& notice) {
    if (file_exists(journalPath()) == 0) return {};
    MovePlan stopped;
    if (!readJournal(stopped)) {
        setAside({"not a whole journal", {}}, plan, notice);
        return {};
    }
    // Left by a run that had rewritten the listing already, or the listing was edited
    // since: there is nothing of it to finish, and this run's journal takes its place.
    plan.stoppedJournalTime = stopped.stoppedJournalTime;
    if (!listingBeginsWith(stopped, plan)) {
        plan.stoppedJournal = StoppedJournal::notFollowed;
        return {};
    }
    const Fault fault = faultOf(stopped);
    if (!fault.reason.empty()) {
        setAside(fault, plan, notice);
        return {};
    }
    removeCopyLeftovers(stopped);
    followStoppedRun(stopped, plan);
    plan.workMark = stopped.workMark;
    plan.stoppedJournal = StoppedJournal::followed;
    return stopped;
}

void clearStoppedRun() {
    // Only a stopped run leaves these (this run holds the BBS).
    for (const std::string& staged : {stagedJournalPath(), stagedListingPath()})
        if (file_exists(staged)) delete_file(staged);
}
