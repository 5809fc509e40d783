// The move journal, UPLOADS.JNL beside the listing: the move phase's plan, written whole
// and flushed before the first move and removed once the listing has been rewritten. A
// run that finds one was stopped in its move phase; see docs/SORTDESK-browse-move.md for
// its lines. What it says is checked before anything is done from it (stopped_run.cpp);
// here it is only read, and only a journal of exactly these lines is read at all.
#include "move_plan.h"

#include <random>

#include "dosfiles.h"
#include "screen.h"

namespace {

constexpr int journalFile = 5;
constexpr const char* header = "SORTDESK MOVE JOURNAL 3";
// The journals before the uploads nobody listed and the changed descriptions (2), and
// before its copies' work files were marked (1): read all the same, without those lines
// (and a journal of 1 without a mark).
constexpr const char* headerWithoutUnlisted = "SORTDESK MOVE JOURNAL 2";
constexpr const char* headerWithoutMark = "SORTDESK MOVE JOURNAL 1";
constexpr const char* trailer = "END";
constexpr std::size_t markLength = 6;

void addLine(std::string& text, const std::string& line) {
    text += line;
    text += "\r\n";
}

// The journal's lines as they are read, each only where there is one.
struct JournalLines {
    bool whole = true;

    std::string next() {
        std::string line;
        if (!whole || at_end_of_file(journalFile) != 0) {
            whole = false;
            return line;
        }
        select_input(journalFile);
        read_line(line);
        whole = file_error_code() == 0;
        return line;
    }
};

// A count as the journal writes it: digits alone, no sign, no blank, no leading zero.
bool readCount(const std::string& text, std::int32_t& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos ||
        (text.size() > 1 && text[0] == '0'))
        return false;
    value = std::stoi(text);
    return true;
}

bool usableMark(const std::string& mark) {
    if (mark.size() != markLength) return false;
    for (unsigned char c : mark)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// "O <start> <file>"
bool readOutput(const std::string& line, PlannedOutput& output) {
    const std::size_t blank = line.find(' ', 2);
    if (blank == std::string::npos || blank + 1 >= line.size()) return false;
    output.path = line.substr(blank + 1);
    output.stoppedRun = true;
    return readCount(line.substr(2, blank - 2), output.start);
}

// "E <entry> H 0" or "E <entry> M <first>", " U" after it for an upload nobody listed
// (where the journal has them), then the entry's lines: its entry line, and for an entry
// moved or unlisted its upload directory, target and DIRxx file.
bool readEntry(const std::string& line, JournalLines& lines, bool unlistedRead, PlannedEntry& entry) {
    const std::size_t blank = line.find(' ', 2);
    if (blank == std::string::npos) return false;
    std::string kind = line.substr(blank + 1);
    entry.unlisted = unlistedRead && kind.ends_with(" U");
    if (entry.unlisted) kind.resize(kind.size() - 2);
    if (kind != "H 0" && kind != "M 0" && kind != "M 1") return false;
    entry.held = kind[0] == 'H';
    entry.firstToDestination = kind == "M 1";
    entry.stoppedRun = true;
    entry.line = lines.next();
    if (!entry.held || entry.unlisted) {
        entry.uploadDir = lines.next();
        entry.targetPath = lines.next();
        entry.dirFile = lines.next();
    }
    std::int32_t number = 0;
    const bool counted = readCount(line.substr(2, blank - 2), number);
    entry.number = number;
    return counted && lines.whole;
}

// "D <count>" and as many lines: what the entry files in place of its base lines.
bool readDescription(const std::string& line, JournalLines& lines, PlannedEntry& entry) {
    std::int32_t count = 0;
    if (!readCount(line.substr(2), count) || count < 1) return false;
    for (std::int32_t k = 0; k < count && lines.whole; ++k) entry.description.push_back(lines.next());
    return lines.whole;
}

}  // namespace

std::string journalPath() { return sortdesk.config.bbsDir + "\\UPLOADS.JNL"; }
std::string stagedJournalPath() { return sortdesk.config.bbsDir + "\\UPLOADS.JN$"; }
std::string setAsideJournalPath() { return sortdesk.config.bbsDir + "\\UPLOADS.JNX"; }
std::string stagedListingPath() { return sortdesk.config.bbsDir + "\\UPLOADS.NEW"; }

std::string newWorkMark() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string mark;
    for (std::size_t i = 0; i < markLength; ++i) mark += letters[pick(random)];
    return mark;
}

std::string writeJournal(const MovePlan& plan) {
    std::string text;
    addLine(text, header);
    addLine(text, "W " + plan.workMark);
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
    int error = file_error_code();
    if (error == 0) write_bytes(journalFile, text);
    if (error == 0) error = file_error_code();
    close_files({journalFile});
    std::string words = error != 0 ? file_error_words(error) : std::string();
    // Flushed, then renamed into place: a journal is there whole or not at all.
    if (error == 0) {
        replace_file(staged, journalPath());
        if (error_pending()) {
            error = tool_error_number();
            words = tool_error_words(error);
        }
    }
    if (error == 0) return {};
    delete_file(staged);
    return words.empty() ? "error " + number_text(error) : words;
}

bool readJournal(MovePlan& plan) {
    plan = MovePlan{};
    close_files({journalFile});
    open_file(journalPath(), journalFile, 0, mode_input);
    if (file_error_code() != 0) return false;
    plan.stoppedJournalTime = file_time(journalFile);
    JournalLines lines;
    const std::string first = lines.next();
    bool whole = first == header || first == headerWithoutUnlisted || first == headerWithoutMark;
    const bool unlistedRead = first == header;
    if (whole && first != headerWithoutMark) {
        const std::string mark = lines.next();
        plan.workMark = mark.size() > 2 ? mark.substr(2) : std::string();
        whole = mark.starts_with("W ") && usableMark(plan.workMark);
    }
    bool ended = false;
    while (whole && !ended) {
        const std::string line = lines.next();
        if (line == trailer) {
            ended = lines.whole && at_end_of_file(journalFile) != 0;
            whole = ended;
        } else if (line.starts_with("O ") && plan.entries.empty()) {
            PlannedOutput output;
            whole = readOutput(line, output);
            plan.outputs.push_back(std::move(output));
        } else if (line.starts_with("E ")) {
            PlannedEntry entry;
            whole = readEntry(line, lines, unlistedRead, entry) &&
                    entry.number == static_cast<int>(plan.entries.size()) + 1 &&
                    // The uploads nobody listed come after every listed entry.
                    (entry.unlisted || plan.entries.empty() || !plan.entries.back().unlisted);
            plan.entries.push_back(std::move(entry));
        } else if (line.starts_with("D ") && unlistedRead && !plan.entries.empty() &&
                   plan.entries.back().description.empty()) {
            whole = readDescription(line, lines, plan.entries.back());
        } else {
            whole = false;
        }
    }
    end_input();
    close_files({journalFile});
    return whole && ended;
}

bool journalHoldsOnlyUnlisted() {
    MovePlan stopped;
    if (file_exists(journalPath()) == 0 || !readJournal(stopped) || stopped.entries.empty()) return false;
    for (const PlannedEntry& entry : stopped.entries)
        if (!entry.unlisted) return false;
    return true;
}

void removeJournal() {
    if (file_exists(journalPath())) delete_file(journalPath());
}
