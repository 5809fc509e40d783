// The note file's records gathered into large writes: one write_bytes for every
// batchRecords records instead of one a record.
#pragma once

#include <cstdint>
#include <string_view>

// Adds the next record; writes the batch to the file when it is full. False when that
// write failed.
bool batchRecord(int file, std::string_view record);
// Writes the records still gathered. False when the write failed.
bool writeBatch(int file);
// After a failed write: the number of the record whose write failed, found by writing
// the failed batch again one record at a time from where it began, as the records
// were written before they were gathered.
std::int16_t failedRecordNumber(int file);
