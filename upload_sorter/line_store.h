// The description line store: the texts of the listing's stored lines, kept in 16 KB
// blocks from the system's allocator. The rest of SORTDESK holds only line handles.
//
// A block holds line records packed from byte 0: the handle (2 bytes, little-endian,
// its low 16 bits), the text length (1 byte, 0 to 255), the text bytes. Records are
// placed first fit and never move.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int storeBlockSize = 16384;
inline constexpr int storeLineLimit = 255;
// The most blocks the store obtains (4 GB of records).
inline constexpr int storeBlockLimit = 262144;

// Names one stored line; 0 names none. Handles count 1, 2, 3 ... in storing order.
using LineHandle = std::uint32_t;

struct StoreBlock {
    std::uint8_t* address = nullptr;
    int freeBytes = storeBlockSize;
};

// Empties the store and restarts the handles at 1.
void storeReset();
// Stores text (cut to 255 characters) under a new handle put into handle; handle stays 0
// when memory has run out (file error code 7).
void storeLine(LineHandle& handle, std::string_view text);
// The text stored under handle; "" for 0, an unknown handle, or after storeRelease.
std::string fetchLine(LineHandle handle);
// Gives every block back; a second call does nothing.
void storeRelease();

// For tests and figures: the blocks in use, in the order they were obtained.
int storeBlockCount();
const StoreBlock& storeBlock(int index);
