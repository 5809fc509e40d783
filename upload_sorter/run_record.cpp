// The run's record, SORTDESK.LOG beside the listing. See run_record.h.
#include "run_record.h"

#include <map>

#include "browse.h"
#include "dosfiles.h"
#include "screen.h"
#include "vetting.h"

namespace {

constexpr int sizeFile = 10;

// What became of every entry recorded, for the counts of the closing line.
std::map<int, Outcome> outcomes;

// "12-21-2026 14:05:33", as DOS gives the date and the time.
std::string momentText(const DosTime& moment) {
    return twoDigits(moment.month) + "-" + twoDigits(moment.day) + "-" + number_text(moment.year) + " " +
           twoDigits(moment.hour) + ":" + twoDigits(moment.minute) + ":" + twoDigits(moment.second);
}

void append(const std::string& lines) { append_record(runRecordPath(), lines); }

std::string line(const std::string& text) { return text + "\r\n"; }

// The size of the file where the entry's upload is now, "-" when there is none.
std::string sizeAt(const std::string& path) {
    if (plain_file(path) == 0) return "-";
    close_files({sizeFile});
    open_file(path, sizeFile, 0, mode_input);
    if (file_error_code() != 0) return "-";
    const std::int32_t length = file_length(sizeFile);
    close_files({sizeFile});
    return groupThousands(number_text(length));
}

// The entry's name in 12 columns and its size right-aligned in 13.
std::string entryStart(const UploadEntry& entry, const std::string& size) {
    std::string name = fileNameOf(entry.line);
    name.resize(12, ' ');
    return "  " + name + " " + std::string(size.size() < 13 ? 13 - size.size() : 0, ' ') + size + "  ";
}

std::string outcomeWords(const PlannedEntry& planned, Outcome outcome, const std::string& reason) {
    switch (outcome) {
    case Outcome::filed: return "filed in " + planned.dirFile + ", moved to " + planned.targetPath;
    case Outcome::held: return "held, set aside in Uploads.tmp: " + (reason.empty() ? "/ in column 23" : reason);
    case Outcome::setAside: return "set aside in Uploads.tmp: " + reason;
    case Outcome::kept: return "kept in UPLOADS: " + reason;
    }
    return "";
}



}  // namespace

std::string runRecordPath() { return sortdesk.config.bbsDir + "\\SORTDESK.LOG"; }

void startRunRecord(const MovePlan& plan) {
    outcomes.clear();
    std::string heading = line("SORTDESK run of " + momentText(clock_time()) + ", node " + sortdesk.config.nodeHomeDir);
    if (plan.stoppedJournal == StoppedJournal::setAside) {
        heading += line("  " + plan.setAsideWords + ".");
    } else if (plan.stoppedJournal != StoppedJournal::none) {
        const std::string planned = momentText(plan.stoppedJournalTime);
        heading += line(plan.stoppedJournal == StoppedJournal::followed
                            ? "  Finishes the run stopped in its move phase, whose plan dates from " + planned + "."
                            : "  A stopped run's plan of " + planned +
                                  " was found, but the listing no longer begins with its entries: not followed.");
    }
    append(heading);
}

void recordEntry(const PlannedEntry& planned, const UploadEntry& entry, Outcome outcome, const std::string& reason) {
    outcomes[entry.number] = outcome;
    const std::string name = fileNameOf(entry.line);
    // The upload where it is now: still in its upload directory, else in its target.
    std::string where = planned.uploadDir.empty() ? uploadPathOf(entry) : planned.uploadDir + name;
    if (name_taken(where) == 0 && !planned.targetPath.empty()) where = planned.targetPath + name;
    std::string words = outcomeWords(planned, outcome, reason);
    if (planned.unlisted) words = "not in the listing; " + words;
    if (planned.stoppedRun) words += " (as the stopped run planned)";
    std::string record = line(entryStart(entry, isPlainName(name) ? sizeAt(where) : "-") + words);
    for (const Finding& finding : entryFindings(entry.number, true))
        record += line("      " + finding.label + finding.words);
    append(record);
}

void endRunRecord(ListingEnd listing, bool entriesKept) {
    int counts[4] = {0, 0, 0, 0};
    for (const auto& [number, outcome] : outcomes) ++counts[static_cast<int>(outcome)];
    std::string state;
    if (listing == ListingEnd::rewritten) state = entriesKept ? "UPLOADS holds the entries kept" : "UPLOADS emptied";
    else if (listing == ListingEnd::changedMeanwhile) state = "UPLOADS changed during the run: left as it was";
    else state = "UPLOADS could not be rewritten: left as it was";
    append(line("End of run " + momentText(clock_time()) + ": " + number_text(counts[0]) + " filed, " +
                number_text(counts[1]) + " held, " + number_text(counts[2]) + " set aside, " + number_text(counts[3]) +
                " kept in UPLOADS; " + state + ".") +
           line(""));
}
