// The run's record, SORTDESK.LOG beside the listing. See run_record.h.
#include "run_record.h"

#include <map>

#include "browse.h"
#include "dosfiles.h"
#include "screen.h"
#include "vetting.h"

namespace {

// SORTDESK.LOG stays open from the heading to the closing line, each record one write.
constexpr int recordFile = 10;

// What became of every entry recorded, for the counts of the closing line.
std::map<int, Outcome> outcomes;

// "12-21-2026 14:05:33", as DOS gives the date and the time.
std::string momentText(const DosTime& moment) {
    return twoDigits(moment.month) + "-" + twoDigits(moment.day) + "-" + number_text(moment.year) + " " +
           twoDigits(moment.hour) + ":" + twoDigits(moment.minute) + ":" + twoDigits(moment.second);
}

void append(const std::string& lines) {
    std::string failure;
    appendBlock(recordFile, runRecordPath(), lines, failure);
}

std::string line(const std::string& text) { return text + "\r\n"; }

// The size of the entry's upload where it is now: in its target once it is filed, else in
// its upload directory (wherever the move left it when neither holds it); "-" when it is
// in neither.
std::string uploadSize(const PlannedEntry& planned, const UploadEntry& entry, Outcome outcome) {
    const std::string name = fileNameOf(entry.line);
    if (!isPlainName(name)) return "-";
    const std::string uploaded = planned.uploadDir.empty() ? uploadPathOf(entry) : planned.uploadDir + name;
    const std::string target = planned.targetPath.empty() ? std::string() : planned.targetPath + name;
    const bool filed = outcome == Outcome::filed && !target.empty();
    const std::string& first = filed ? target : uploaded;
    const std::string& other = filed ? uploaded : target;
    // As the folders are now, the change reports taken in once.
    settle_lookups();
    std::int64_t size = plain_file_size(first);
    if (size < 0 && !other.empty() && name_taken(first) == 0) size = plain_file_size(other);
    return size < 0 ? "-" : groupThousands(number_text(static_cast<long>(size)));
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
    std::string words = outcomeWords(planned, outcome, reason);
    if (planned.unlisted) words = "not in the listing; " + words;
    if (planned.stoppedRun) words += " (as the stopped run planned)";
    std::string record = line(entryStart(entry, uploadSize(planned, entry, outcome)) + words);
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
    closeAppended(recordFile);
}
