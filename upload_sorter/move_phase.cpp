// The move phase: every uploaded file goes to its target directory (a rename on the
// same drive, a copy and delete across drives), every description to its DIRxx file,
// held entries to Uploads.tmp; then the listing is backed up and emptied. Each entry is
// filed with the control directory it was assigned under.
//
// An entry whose file cannot be moved is set aside like a held one (its file stays, its
// lines go to Uploads.tmp) and is listed at the end. An entry is filed whole or not at
// all: its file is moved first and its description appended next, and when that cannot
// be written the file goes back to the upload directory and the entry stays in UPLOADS,
// named at the end with the reason; so no file is ever on the board without its
// description, and no description is ever lost. Across drives the files of a batch of
// consecutive entries are copied first and flushed to disk together, then the entries
// are filed one by one, each copy's original deleted once its description is in.
//
// The plan is in the journal before the first move, so a run stopped at any moment is
// finished by the next one: a file the stopped run moved is found in its target, a
// block it wrote is found in its file, and neither is done twice. A journal that cannot be
// written stops the phase before the first move.
#include "sortdesk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dosfiles.h"
#include "letter_case.h"
#include "line_store.h"
#include "move_plan.h"
#include "run_record.h"
#include "screen.h"
#include "vetting.h"

namespace {

// The file in its target, not yet final: the original is gone (renamed, or moved by the
// stopped run) or still there beside a complete copy (the stopped run's copy when it holds
// the same bytes). The original goes once the description is filed; when it cannot be,
// the move is taken back.
struct Placed {
    int failure = 0;          // the tool error number when the file was not placed
    bool sourceStays = false;
    bool sameDrive = true;
    bool held = false;        // a copy held to be flushed with the others of its batch
    std::string source, destination;
};

// What became of each entry, in the plan's order: the one place the end of the phase and
// the run's record report from.
struct EntryOutcome {
    UploadEntry entry;
    Outcome outcome = Outcome::filed;
    std::string reason;   // why it was set aside or kept
};

std::vector<EntryOutcome> outcomes;

inline constexpr int tmpFile = 1, dirFile = 4;
inline constexpr int compareFile = 7, compareOther = 8;
// Failures without a tool error number: a copy that stopped, a source that is no file.
inline constexpr int unnumberedFailure = -1, notPlainFile = -2;
// The longest path the file operations take.
inline constexpr std::size_t pathLimit = 64;

void showStatusMessage(const std::string& text) {
    clear_area(25, 1, 25, 80, attrText);
    write_screen(text, 25, 1, attrBar);
    locate(2, 1);
}

void record(const UploadEntry& entry, Outcome outcome, const std::string& reason = {}) {
    outcomes.push_back({entry, outcome, reason});
}

char driveOf(const std::string& path) {
    return path.empty() ? '\0' : upper_case(path[0]);
}

// Until the target directory can be entered the dialog offers a shell to make it. Returns
// false when it cannot be entered at all: a name too long for the file operations, or no
// input left for the dialog.
bool enterTargetDirectory(const std::string& targetPath) {
    std::string directory = targetPath.substr(0, targetPath.size() - 1);
    for (;;) {
        change_directory(directory);
        if (!error_pending()) return true;
        if (tool_error_number() == tool_name_too_long) return false;
        if (missingDirectoryDialog(targetPath) == DialogOutcome::inputEnded) return false;
        // What was made meanwhile (from the shell or elsewhere) is looked at afresh.
        settle_lookups();
    }
}

// Puts the file under its new name, never over a file already there: a rename on one
// drive, else (or when the host refuses the rename because the two drive letters are
// separate file systems) a copy, complete and on disk (a copy held for its batch: once
// the batch is placed), after which the original is still there. The tool error number
// of the failure, 0 when it is done.
int transfer(const std::string& from, const std::string& to, bool sameDrive, bool& copied) {
    copied = false;
    if (sameDrive) {
        rename_file(from, to);
        if (!error_pending()) return 0;
        if (tool_error_number() != tool_not_same_drive) return tool_error_number();
    }
    if (file_exists(to) != 0) return tool_file_exists;
    std::string buffer(16384, ' ');
    int stage = 0;
    copy_file(from, to, buffer, stage);
    if (error_pending()) return tool_error_number();
    if (stage != 2) return unnumberedFailure;
    copied = true;
    return 0;
}

// Whether the two files hold the same bytes.
bool sameContents(const std::string& first, const std::string& second) {
    close_files({compareFile, compareOther});
    open_file(first, compareFile, 0, mode_input);
    bool same = file_error_code() == 0;
    open_file(second, compareOther, 0, mode_input);
    same = same && file_error_code() == 0 && file_length(compareFile) == file_length(compareOther);
    std::string a, b;
    for (std::int32_t left = same ? file_length(compareFile) : 0; same && left > 0;) {
        const std::int32_t piece = std::min<std::int32_t>(left, 65536);
        a.assign(static_cast<std::size_t>(piece), ' ');
        b.assign(static_cast<std::size_t>(piece), ' ');
        read_bytes(compareFile, a);
        same = file_error_code() == 0;
        read_bytes(compareOther, b);
        same = same && file_error_code() == 0 && a == b;
        left -= piece;
    }
    close_files({compareFile});
    close_files({compareOther});
    return same;
}

// A file in the target of an entry the stopped run planned: that run moved the upload
// there when its source is gone, or copied it without getting to delete the source when
// the source holds the same bytes. A file of other bytes was there before; the upload
// stays.
Placed foundInTarget(Placed placed) {
    if (name_taken(placed.source) == 0) return placed;
    if (plain_file(placed.source) == 0) placed.failure = notPlainFile;
    else if (!sameContents(placed.source, placed.destination)) placed.failure = tool_file_exists;
    placed.sourceStays = true;
    return placed;
}

// A rename on the same drive, a copy across drives; only a plain file is moved (never
// what a link names).
Placed placeFile(const PlannedEntry& planned, const std::string& name) {
    Placed placed;
    placed.source = planned.uploadDir + name;
    placed.destination = planned.targetPath + name;
    placed.sameDrive = driveOf(planned.uploadDir) == driveOf(planned.targetPath);
    if (planned.stoppedRun && planned.firstToDestination && name_taken(placed.destination) != 0)
        return foundInTarget(placed);
    if (plain_file(placed.source) == 0) {
        placed.failure = name_taken(placed.source) != 0 ? notPlainFile : tool_file_not_found;
        return placed;
    }
    // The rename never replaces a file: an existing one gives tool error 58.
    placed.failure = transfer(placed.source, placed.destination, placed.sameDrive, placed.sourceStays);
    placed.held = placed.sourceStays;
    return placed;
}

// The description is filed: a copy's original goes.
void completeMove(Placed& placed) {
    if (!placed.sourceStays) return;
    delete_file(placed.source);
    placed.sourceStays = error_pending() != 0;
}

// The description could not be filed: a copy goes (its original still there), a file
// moved goes back. False when it cannot (the file then stays in the target).
bool takeBackMove(const Placed& placed) {
    if (placed.sourceStays) {
        delete_file(placed.destination);
        return !error_pending();
    }
    bool copied = false;
    if (transfer(placed.destination, placed.source, placed.sameDrive, copied) != 0) return false;
    if (copied) delete_file(placed.destination);
    return true;
}

// False when the entry's block could not be written; failure says why.
bool fileInto(int fileNumber, const std::string& path, const UploadEntry& entry, bool heldForm, std::string& failure) {
    return fileBlock(fileNumber, path, entryBlock(entry, heldForm), failure);
}

// A held entry, or one set aside, goes to Uploads.tmp; when even that cannot be written
// it stays in UPLOADS.
void fileInUploadsTmp(const UploadEntry& entry, bool held, const std::string& reason) {
    std::string failure;
    if (fileInto(tmpFile, uploadsTmpPath(), entry, held, failure))
        record(entry, held ? Outcome::held : Outcome::setAside, reason);
    else
        record(entry, Outcome::kept, failure);
}

void setAside(const UploadEntry& entry, const std::string& reason) { fileInUploadsTmp(entry, false, reason); }

std::string unmovedReason(int failure) {
    if (failure == tool_file_not_found) return "file missing in upload directory";
    if (failure == tool_file_exists) return "already in target directory";
    if (failure == notPlainFile) return "not a plain file";
    return "could not be moved";
}

// An entry in two steps, its file placed and then its lines filed, so that the copies of
// a batch of entries are flushed to disk together between the two.
struct EntryMove {
    const PlannedEntry* planned = nullptr;
    UploadEntry entry;
    std::string setAsideReason;   // why it is set aside before its file is placed
    Placed placed;
};

EntryMove placeEntry(const PlannedEntry& planned) {
    EntryMove move{&planned, plannedUpload(planned), {}, {}};
    locate(14, 10);
    // The caller's file name goes into the cells as it stands, each byte its glyph:
    // printed as it stands, its control bytes would act on the screen.
    const std::string shown = move.entry.line.substr(0, 12);
    print_line("Processing: \x1b[1;37;41m" + printable_text(shown) + "     ");
    write_screen(shown, 14, 22, attrBar);
    if (planned.held) return move;
    // The target folder, the upload and the rename's two names are looked up as the
    // folders are now, the change reports taken in once.
    settle_lookups();
    const std::string name = fileNameOf(move.entry.line);
    if (!isPlainName(name)) move.setAsideReason = "not a plain file name";
    else if (planned.dirFile.empty()) move.setAsideReason = "no such target in this control directory";
    else if (planned.targetPath.size() + name.size() > pathLimit) move.setAsideReason = "target path too long";
    else if (!enterTargetDirectory(planned.targetPath)) move.setAsideReason = "target directory missing";
    else if (planned.unlisted && unlistedUploadChanged(planned.uploadDir + name, planned.line))
        move.setAsideReason = "changed since it was offered";
    else move.placed = placeFile(planned, name);
    return move;
}

// The entry's one outcome: filed, held, set aside or kept in UPLOADS.
void fileEntry(EntryMove& move) {
    const PlannedEntry& planned = *move.planned;
    const UploadEntry& entry = move.entry;
    if (planned.held) return fileInUploadsTmp(entry, true, holdReason(planned.number));
    if (!move.setAsideReason.empty()) return setAside(entry, move.setAsideReason);
    Placed& placed = move.placed;
    if (placed.failure != 0) return setAside(entry, unmovedReason(placed.failure));
    std::string failure;
    // An entry the sysop released files without its "/".
    if (fileInto(dirFile, planned.dirFile, entry, isHeldLine(entry.line), failure)) {
        completeMove(placed);
        return record(entry, Outcome::filed);
    }
    if (!takeBackMove(placed)) failure += ", its file stays in the target";
    record(entry, Outcome::kept, failure);
}

// The entry's outcome in the run's record, taken from the outcomes.
void recordOutcome(const PlannedEntry& planned) {
    const EntryOutcome& outcome = outcomes.back();
    recordEntry(planned, outcome.entry, outcome.outcome, outcome.reason);
}

// The entries from first on that go into one batch: consecutive entries moved across
// drives (each a copy), as many as copies can be held together, no two of one file name,
// listed or not (the second would find the first's upload still in its folder and copy it
// again, or the first's copy not yet in the target). Any other entry is a batch of its own.
std::size_t batchEnd(const std::vector<PlannedEntry>& entries, std::size_t first) {
    auto acrossDrives = [](const PlannedEntry& e) { return !e.held && driveOf(e.uploadDir) != driveOf(e.targetPath); };
    if (!acrossDrives(entries[first])) return first + 1;
    std::vector<std::string> names;
    std::size_t end = first;
    while (end < entries.size() && end - first < copy_batch_limit && acrossDrives(entries[end])) {
        std::string name = dos_upper(fileNameOf(entries[end].line));
        if (std::find(names.begin(), names.end(), name) != names.end()) break;
        names.push_back(std::move(name));
        ++end;
    }
    return end;
}

// Each entry's file placed, the batch's copies flushed to disk together and put in place,
// then each entry's lines filed, in listing order.
void processBatch(const std::vector<PlannedEntry>& entries, std::size_t first, std::size_t end) {
    std::vector<EntryMove> moves;
    hold_copies();
    for (std::size_t k = first; k < end; ++k) moves.push_back(placeEntry(entries[k]));
    const std::vector<int> failures = place_held_copies();
    std::size_t next = 0;
    for (EntryMove& move : moves) {
        if (move.placed.held && next < failures.size()) move.placed.failure = failures[next++];
        fileEntry(move);
        recordOutcome(*move.planned);
    }
}

// False when uploads.bac could not be made.
bool backUpListing() {
    const std::string& bbsDir = sortdesk.config.bbsDir;
    std::string buffer(8192, ' ');
    int stage = 0;
    copy_file(bbsDir + "\\uploads", bbsDir + "\\uploads.bac", buffer, stage);
    return error_pending() == 0 && stage == 2;
}

std::vector<UploadEntry> keptEntries() {
    std::vector<UploadEntry> kept;
    for (const EntryOutcome& outcome : outcomes)
        if (outcome.outcome == Outcome::kept) kept.push_back(outcome.entry);
    return kept;
}

// Rows 16 to 23 say what was not done: the notices, then the entries not moved and the
// entries not filed, each with its reason, as many as the rows hold. Every line of the
// report is written on standard error as well at the end, every entry of the lists.
inline constexpr int firstReportRow = 16, reportRows = 8;
inline constexpr std::size_t reportWidth = 71;   // columns 10 to 80

// A row of the report. An entry's row carries the caller's file name as well: its text
// shows the name in printable form (also on standard error), and the name itself then
// goes into the cells over it, each byte its glyph.
struct ReportLine {
    std::string text;
    std::string name;
};

void reportRow(int row, const ReportLine& line) {
    locate(row, 10);
    print_line(line.text.substr(0, reportWidth) + "\x1b[K");
    if (!line.name.empty()) write_screen(line.name, row, 12, attrText);
}

// The rows of one list of entries in at most `rows` rows: the last says how many more
// there are when they do not all fit.
std::vector<ReportLine> listedEntries(Outcome which, std::size_t rows) {
    std::vector<const EntryOutcome*> listed;
    for (const EntryOutcome& outcome : outcomes)
        if (outcome.outcome == which) listed.push_back(&outcome);
    std::vector<ReportLine> lines;
    for (std::size_t i = 0; i < listed.size() && lines.size() < rows; ++i) {
        if (lines.size() + 1 == rows && i + 1 < listed.size()) {
            lines.push_back({"  ... and " + number_text(static_cast<long>(listed.size() - i)) + " more", {}});
            break;
        }
        const std::string name = fileNameOf(listed[i]->entry.line);
        lines.push_back({"  " + printable_text(name) + std::string(14 - name.size(), ' ') + listed[i]->reason, name});
    }
    return lines;
}

std::size_t countOf(Outcome which) {
    return static_cast<std::size_t>(
        std::count_if(outcomes.begin(), outcomes.end(), [&](const EntryOutcome& o) { return o.outcome == which; }));
}

void reportUnmovedEntries(const std::vector<std::string>& notices, ListingEnd listing, bool backedUp) {
    std::vector<ReportLine> rows;
    for (const std::string& notice : notices) rows.push_back({notice, {}});
    const std::size_t setAsideCount = countOf(Outcome::setAside), keptCount = countOf(Outcome::kept);
    std::string keptHeading, listingLine;
    if (keptCount > 0) {
        if (listing == ListingEnd::rewritten)
            keptHeading = "Could not be filed, kept in UPLOADS: " + number_text(static_cast<long>(keptCount)) + " entries";
        else if (listing == ListingEnd::notRewritten)
            keptHeading = "Could not be filed, and UPLOADS could not be rewritten: left as it was";
        else
            keptHeading = "Could not be filed, and UPLOADS changed during the run: left as it was";
    } else if (listing == ListingEnd::notRewritten) {
        listingLine = "UPLOADS could not be emptied: every entry was filed, empty it by hand";
    } else if (listing == ListingEnd::changedMeanwhile) {
        listingLine = "UPLOADS changed during the run: left as it was, edit it by hand";
    } else if (!backedUp) {
        listingLine = "UPLOADS could not be backed up: no uploads.bac of this run";
    }
    // The rows for the entries themselves, shared between the two lists.
    const std::size_t fixed = rows.size() + (setAsideCount > 0) + (keptCount > 0) + !listingLine.empty();
    const std::size_t room = fixed < reportRows ? reportRows - fixed : 0;
    const std::size_t keptRows = std::min(keptCount, room - std::min(setAsideCount, room / 2));
    const std::size_t setAsideRows = std::min(setAsideCount, room - keptRows);
    if (setAsideCount > 0) {
        rows.push_back({"Not moved, set aside in Uploads.tmp:", {}});
        for (const ReportLine& row : listedEntries(Outcome::setAside, setAsideRows)) rows.push_back(row);
    }
    if (keptCount > 0) {
        rows.push_back({keptHeading, {}});
        for (const ReportLine& row : listedEntries(Outcome::kept, keptRows)) rows.push_back(row);
    }
    if (!listingLine.empty()) rows.push_back({listingLine, {}});
    print_text(ansiWhite);
    for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(reportRows); ++i)
        reportRow(firstReportRow + static_cast<int>(i), rows[i]);
    if (setAsideCount > 0) {
        report_at_end("Not moved, set aside in Uploads.tmp:");
        for (const ReportLine& row : listedEntries(Outcome::setAside, setAsideCount)) report_at_end(row.text);
    }
    if (keptCount > 0) {
        report_at_end(keptHeading);
        for (const ReportLine& row : listedEntries(Outcome::kept, keptCount)) report_at_end(row.text);
    }
    if (!listingLine.empty()) report_at_end(listingLine);
    if (!notices.empty() || setAsideCount > 0 || keptCount > 0 || !listingLine.empty())
        sortdesk.exitCode = exitFailed;
}

[[noreturn]] void endMovePhase() {
    enterBbsDir();
    pressEnterPrompt();
    change_directory(sortdesk.config.bbsDir);
    close_files();
    storeRelease();
    closingScreen();
}

// Nothing is moved without a journal on disk: the listing and every file stay as they are.
[[noreturn]] void stopBeforeTheFirstMove(const std::string& failure, const std::vector<std::string>& notices) {
    const std::string text = "UPLOADS.JNL cannot be written (" + failure + "): nothing was moved";
    std::vector<std::string> rows = notices;
    rows.push_back(text);
    print_text(ansiWhite);
    for (std::size_t i = 0; i < rows.size(); ++i) reportRow(firstReportRow + static_cast<int>(i), {rows[i], {}});
    report_at_end(text);
    sortdesk.exitCode = exitFailed;
    endMovePhase();
}

}  // namespace

void moveUploads() {
    const std::string& bbsDir = sortdesk.config.bbsDir;
    // From here on a stop signal lets the phase finish, as a hang-up does.
    finish_when_stopped();
    showStatusMessage("Moving all files as directed. Please wait");
    enterBbsDir();
    std::vector<std::string> notices;
    const MovePlan plan = planMoves(notices);
    const std::string journalFailure = writeJournal(plan);
    if (!journalFailure.empty()) stopBeforeTheFirstMove(journalFailure, notices);
    startRunRecord(plan);
    mark_copy_work_files(plan.workMark);
    const bool backedUp = backUpListing();
    startFiling(plan);
    for (std::size_t first = 0; first < plan.entries.size();) {
        const std::size_t end = batchEnd(plan.entries, first);
        processBatch(plan.entries, first, end);
        first = end;
    }
    endFiling();
    locate(14, 10);
    print_line("Sortdesk has completed its work!");
    close_files({tmpFile, dirFile});
    enterBbsDir();
    // The rest of the phase looks up a few files of the BBS directory only.
    keep_no_listings();
    if (file_exists(bbsDir + "\\uploads.dat")) delete_files(bbsDir + "\\uploads.dat");
    const ListingEnd listing = rewriteListing(keptEntries());
    // While the listing still holds the entries, the journal stays for the next run.
    if (listing == ListingEnd::rewritten) removeJournal();
    endRunRecord(listing, countOf(Outcome::kept) > 0);
    reportUnmovedEntries(notices, listing, backedUp);
    endMovePhase();
}
