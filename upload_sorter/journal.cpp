// The move journal, UPLOADS.JNL beside the listing: the move phase's plan, written whole
// and flushed before the first move and removed once the listing has been rewritten. A
// run that finds one was stopped in its move phase; see docs/SORTDESK-browse-move.md for
// its lines.
#include "move_plan.h"

#include <set>

#include "browse.h"
#include "dosfiles.h"
#include "screen.h"

namespace {

constexpr int journalFile = 5;
constexpr const char* header = "SORTDESK MOVE JOURNAL 1";
constexpr const char* trailer = "END";

void addLine(std::string& text, const std::string& line) {
    text += line;
    text += "\r\n";
}

std::string nextLine() {
    std::string line;
    select_input(journalFile);
    read_line(line);
    return line;
}

// The text after the n-th blank of a line ("" when it has fewer).
std::string afterBlank(const std::string& line, int n) {
    std::size_t at = 0;
    for (int k = 0; k < n; ++k) {
        at = line.find(' ', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    return line.substr(at);
}

std::int32_t fieldNumber(const std::string& line, int n) { return number_value(afterBlank(line, n)); }

bool readEntry(const std::string& first, PlannedEntry& entry) {
    entry.number = fieldNumber(first, 1);
    entry.held = afterBlank(first, 2).starts_with("H");
    entry.firstToDestination = afterBlank(first, 3).starts_with("1");
    entry.unlisted = afterBlank(first, 4) == "U";
    entry.stoppedRun = true;
    entry.line = nextLine();
    if (!entry.held || entry.unlisted) {
        entry.uploadDir = nextLine();
        entry.targetPath = nextLine();
        entry.dirFile = nextLine();
    }
    return file_error_code() == 0;
}

// The lines of a "D" record, as many as it counts, taken as they stand.
bool readDescription(const std::string& first, PlannedEntry& entry) {
    const std::int32_t count = fieldNumber(first, 1);
    for (std::int32_t k = 0; k < count && file_error_code() == 0; ++k) {
        if (at_end_of_file(journalFile) != 0) return false;
        entry.description.push_back(nextLine());
    }
    return count >= 1 && file_error_code() == 0;
}

}  // namespace

std::string journalPath() { return sortdesk.config.bbsDir + "\\UPLOADS.JNL"; }
std::string stagedJournalPath() { return sortdesk.config.bbsDir + "\\UPLOADS.JN$"; }
std::string stagedListingPath() { return sortdesk.config.bbsDir + "\\UPLOADS.NEW"; }

bool writeJournal(const MovePlan& plan) {
    std::string text;
    addLine(text, header);
    for (const PlannedOutput& output : plan.outputs) addLine(text, "O " + number_text(output.start) + " " + output.path);
    for (const PlannedEntry& entry : plan.entries) {
        addLine(text, "E " + number_text(entry.number) + (entry.held ? " H " : " M ") +
                          (entry.firstToDestination ? "1" : "0") + (entry.unlisted ? " U" : ""));
        addLine(text, entry.line);
        if (!entry.held || entry.unlisted) {
            addLine(text, entry.uploadDir);
            addLine(text, entry.targetPath);
            addLine(text, entry.dirFile);
        }
        if (entry.description.empty()) continue;
        addLine(text, "D " + number_text(static_cast<long>(entry.description.size())));
        for (const std::string& line : entry.description) addLine(text, line);
    }
    addLine(text, trailer);

    const std::string staged = stagedJournalPath();
    close_files({journalFile});
    open_file(staged, journalFile, 0, mode_output);
    bool written = file_error_code() == 0;
    if (written) write_bytes(journalFile, text);
    written = written && file_error_code() == 0;
    close_files({journalFile});
    written = written && file_error_code() == 0;
    // Flushed, then renamed into place: a journal is there whole or not at all.
    if (written) replace_file(staged, journalPath());
    if (!written || error_pending()) {
        delete_file(staged);
        return false;
    }
    return true;
}

bool readJournal(MovePlan& plan) {
    plan = MovePlan{};
    close_files({journalFile});
    open_file(journalPath(), journalFile, 0, mode_input);
    if (file_error_code() != 0) return false;
    bool whole = nextLine() == header, ended = false;
    while (whole && !ended && at_end_of_file(journalFile) == 0) {
        const std::string line = nextLine();
        if (line == trailer) {
            ended = true;
        } else if (line.starts_with("O ")) {
            plan.outputs.push_back({afterBlank(line, 2), fieldNumber(line, 1), true});
        } else if (line.starts_with("E ")) {
            PlannedEntry entry;
            whole = readEntry(line, entry);
            plan.entries.push_back(std::move(entry));
        } else if (line.starts_with("D ") && !plan.entries.empty() && plan.entries.back().description.empty()) {
            whole = readDescription(line, plan.entries.back());
        } else {
            whole = false;
        }
    }
    end_input();
    close_files({journalFile});
    return whole && ended;
}

bool journalHoldsUnlisted() {
    if (!file_exists(journalPath())) return false;
    MovePlan stopped;
    if (!readJournal(stopped)) return false;
    for (const PlannedEntry& entry : stopped.entries)
        if (entry.unlisted) return true;
    return false;
}

void removeJournal() {
    if (file_exists(journalPath())) delete_file(journalPath());
}

void clearStoppedRun() {
    // Only a stopped run leaves these (this run holds the BBS).
    for (const std::string& staged : {stagedJournalPath(), stagedListingPath()})
        if (file_exists(staged)) delete_file(staged);
    if (!file_exists(journalPath())) return;
    MovePlan stopped;
    readJournal(stopped);
    // Its copies grew under hidden names in the target folders, its backup in the BBS
    // directory.
    std::set<std::string> folders{upperCase(sortdesk.config.bbsDir + "\\")};
    remove_copy_leftovers(sortdesk.config.bbsDir);
    for (const PlannedEntry& entry : stopped.entries)
        if (!entry.targetPath.empty() && folders.insert(upperCase(entry.targetPath)).second)
            remove_copy_leftovers(entry.targetPath);
}
