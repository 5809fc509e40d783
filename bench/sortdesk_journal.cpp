// What SORTDESK's move journal costs, in the process itself, on the scratch BBS that
// bench/sortdesk_journal.sh makes: the plan (the destination checks, where each output
// file's first block goes), the journal written whole and flushed, its removal, and the
// commit of the filed description files before the listing is rewritten. Every entry is
// assigned DIR 1 and target 1 of the control directory given. Prints microseconds on
// standard error: "plan journal remove commit".
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "dosfiles.h"
#include "move_plan.h"
#include "sortdesk.h"

namespace {

using Clock = std::chrono::steady_clock;

long microsecondsSince(Clock::time_point& from) {
    const Clock::time_point now = Clock::now();
    const long us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(now - from).count());
    from = now;
    return us;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sortdesk_journal_cost NODE-HOME-DIR CONTROL-INDEX\n");
        return 2;
    }
    console_start(argc, argv);
    sortdesk.config.nodeHomeDir = argv[1];
    readSrconfig();
    readDirmast();
    sortdesk.currentControl = static_cast<std::int16_t>(std::atoi(argv[2]));
    loadControlDirectory();
    enterBbsDir();
    loadListing();
    for (int n = 1; n <= sortdesk.listing.entryCount; ++n) assignEntry(n, {1, 1, sortdesk.currentControl});

    Clock::time_point at = Clock::now();
    std::vector<std::string> notice;
    const MovePlan plan = planMoves(notice);
    const long planned = microsecondsSince(at);
    writeJournal(plan);
    const long journaled = microsecondsSince(at);
    // The blocks the move phase files (not counted), then the commit at its end.
    startFiling(plan);
    std::string failure;
    for (const PlannedEntry& entry : plan.entries)
        fileBlock(4, entry.dirFile, uploadEntry(entry.number).line + "\r\n", failure);
    microsecondsSince(at);
    endFiling();
    const long committed = microsecondsSince(at);
    removeJournal();
    const long removed = microsecondsSince(at);
    std::fprintf(stderr, "%ld %ld %ld %ld\n", planned, journaled, removed, committed);
    return 0;
}
