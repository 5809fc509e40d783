// The run's record: SORTDESK.LOG in the BBS directory, code page 437 text with CR LF line
// ends, appended to (each record in one write at the file's end), never rewritten. Each
// run that reaches the move phase adds its heading (the date and time, the node; whether
// it finishes a stopped run), a line for every entry as the entry is done (its name, its
// size, where it went or why not, and the checks' findings under it) and, at its end, a
// closing line with the counts. A run stopped on the way leaves no closing line; the
// next one says that it finishes it. docs/man/marshlight-sortdesk.log.5 gives the format.
#pragma once

#include <string>

#include "move_plan.h"

std::string runRecordPath();

// The heading, before the plan's journal is written (a stopped run's journal is still
// there, and dates its plan).
void startRunRecord(const MovePlan& plan);

enum class EntryFate { filed, held, setAside, keptInUploads };
// What became of one entry: filed (its file moved, its lines in its DIRxx file), held or
// set aside in Uploads.tmp with the reason, or kept in UPLOADS (the reason: the file that
// could not be written).
void recordEntry(const PlannedEntry& planned, const UploadEntry& entry, EntryFate fate, const std::string& reason);
// An entry recorded before, whose lines a later failed write took with it: kept in
// UPLOADS after all.
void recordKeptAfterAll(const UploadEntry& entry, const std::string& file);

void endRunRecord(ListingEnd listing, bool entriesKept);
