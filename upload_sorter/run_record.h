// The run's record: SORTDESK.LOG in the BBS directory, code page 437 text with CR LF line
// ends, appended to (each record in one write at the file's end), never rewritten. Each
// run that moves files (its journal written) adds its heading (the date and time, the
// node; whether it finishes a stopped run, or set its journal aside), a line for every
// entry as the entry is done (its name, its size, where it went or why not, and the
// checks' findings under it) and, at its end, a closing line with the counts. A run
// stopped on the way leaves no closing line; the next one says that it finishes it.
// docs/man/marshlight-sortdesk.log.5 gives the format.
#pragma once

#include <string>

#include "move_plan.h"

std::string runRecordPath();

// The heading, once the plan's journal is written: the run moves files from here on.
void startRunRecord(const MovePlan& plan);

// What became of one entry: filed, held, set aside in Uploads.tmp with the reason, or kept
// in UPLOADS with the reason (the file that could not be written and why).
void recordEntry(const PlannedEntry& planned, const UploadEntry& entry, Outcome outcome, const std::string& reason);
// An entry recorded before, whose lines a later failed write took with it: kept in
// UPLOADS after all, for that reason.
void recordKeptAfterAll(const UploadEntry& entry, const std::string& reason);

void endRunRecord(ListingEnd listing, bool entriesKept);
