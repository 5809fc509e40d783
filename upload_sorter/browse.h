// Pieces shared by the entry browser, the target directory picker and the move phase.
#pragma once

#include <cstdint>
#include <string>

// Shown under "Space Available on Disk" for a path whose first character is no measured
// drive (drives A and B, a path without a drive letter, an empty path).
inline constexpr const char* unmeasuredDriveText = "Not measured";

// The free space of the path's drive as the picker shows it: "1,234,567 Bytes".
std::string freeSpaceText(const std::string& path);

// Only the letters a to z change.
std::string upperCase(std::string text);

// The display name of download directory n of the loaded control directory ("" when
// there is none).
std::string downloadNameOf(int n);

// The per-entry choices, read and set without ever leaving their tables (0 = none).
int entryDirNumberOf(int entry);
int entryTargetOf(int entry);
void setEntryDirNumber(int entry, int dirNumber);
void setEntryTarget(int entry, int target);
