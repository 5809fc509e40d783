// Where the ZIP reader takes an archive's bytes from, and what it finds wrong with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The archive as `size` bytes: `read` puts `length` of them, from `offset` on, into `out`,
// or says false when they cannot be read. The reader asks only for bytes inside `size`.
struct ZipSource {
    std::uint64_t size = 0;
    std::function<bool(std::uint64_t offset, std::size_t length, std::string& out)> read;
};

enum class ZipFault {
    none,
    unreadable,          // the source could not give bytes it holds
    zip64Damaged,        // a Zip64 locator whose end record is not inside the file before it, or is none
    directoryOutside,    // a central directory reaching outside the file
    directoryDamaged,    // an entry without its signature, or cut off by the directory's end
};

// The fault in words that follow "not a ZIP archive" or "cannot be read:", such as
// "its Zip64 end record is damaged".
std::string zipFaultWords(ZipFault fault);

// `length` bytes from `offset`, read only when they lie inside the source.
bool zipRead(const ZipSource& source, std::uint64_t offset, std::size_t length, std::string& out);

// The little-endian number in the `width` bytes at `at` (which `bytes` holds).
std::uint64_t zipNumber(std::string_view bytes, std::size_t at, std::size_t width);
