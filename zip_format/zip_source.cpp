/*
 * Gives the ZIP reader its bounds-checked reads, little-endian numbers and fault wording.
 */
#include "zip_source.h"

std::string zipFaultWords(ZipFault fault) {
    switch (fault) {
    case ZipFault::none: break;
    case ZipFault::unreadable: return "its bytes cannot be read";
    case ZipFault::zip64Damaged: return "its Zip64 end record is damaged";
    case ZipFault::directoryOutside: return "its central directory lies outside the file";
    case ZipFault::directoryDamaged: return "its central directory is damaged";
    }
    return "";
}

bool zipRead(const ZipSource& source, std::uint64_t offset, std::size_t length, std::string& out) {
    // Subtracting, rather than adding offset and length, keeps huge values from wrapping past the
    // check.
    if (offset > source.size || length > source.size - offset) return false;
    return source.read(offset, length, out) && out.size() == length;
}

std::uint64_t zipNumber(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    // Goes from the last byte down: 34 12 (hex) gives 12, then 1234. The unsigned cast stops bytes
    // above 7F from sign-extending.
    for (std::size_t k = width; k-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}
