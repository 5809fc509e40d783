// The note file: 80-byte text records laid end to end, no header and no separators.
// Record i (from 0) starts at byte i * 80; a tail shorter than 80 bytes is no record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int noteRecordLength = 80;
// The editor holds counts and indexes in 16 bits.
inline constexpr std::int32_t noteRecordLimit = 32767;

// A record made from a text line: the first 80 characters of the line, filled with
// spaces on the right.
std::string noteRecordFromLine(std::string_view line);

// File length / 80, truncated; never more than noteRecordLimit.
std::int16_t noteRecordCount(int fileNumber);

// Record `index` into `record` (80 bytes): a read that gets fewer bytes (at or past the
// end of the file) leaves spaces in the rest.
void readNoteRecord(int fileNumber, int index, std::string& record);

// Writes the 80-byte record at its place; writing at the end of the file extends it by
// one record. False when the seek or the write failed (the file error code tells why).
bool writeNoteRecord(int fileNumber, int index, std::string_view record);
