// Pieces shared by the entry browser, the target directory picker and the move phase.
#pragma once

#include <cstdint>
#include <string>

// Shown under "Space Available on Disk" for a path whose first character is no measured
// drive (drives A and B, a path without a drive letter, an empty path).
inline constexpr const char* unmeasuredDriveText = "Not measured";

// The free space of the path's drive as the picker shows it: "1,234,567 Bytes".
std::string freeSpaceText(const std::string& path);

// dos_upper (letter_case.h) under the name SORTDESK's screens call it by.
std::string upperCase(std::string text);

// What of the text fits on a row from column to column last: a row's parts are written
// cut to their end, never running on into the next row.
std::string fitBetween(const std::string& text, int column, int last);

// The display name of download directory n of the loaded control directory ("" when
// there is none).
std::string downloadNameOf(int n);

// The download or target after current when stepping by step (-1 down, 1 up) through
// 1 .. count, round at either end.
std::int16_t stepRound(int current, int count, int step);
