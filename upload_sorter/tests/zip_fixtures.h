// ZIP archives made byte by byte for the SORTDESK tests (stored members, damaged ones,
// hostile end records, their end records through zip_bytes.h), and with libzip where a
// member must be compressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zip.h>

#include "zip_bytes.h"

namespace sortdesk_test {

using zip_bytes::endRecord;
using zip_bytes::locator;
using zip_bytes::put;
using zip_bytes::zip64End;

struct Member {
    std::string name;
    std::string data;               // stored as it is
    bool encrypted = false;
    std::uint16_t method = 0;       // what the headers say (0 stored)
    std::int64_t statedSize = -1;   // the size the headers give, when not the data's own
    std::int64_t compressedSize = -1;
};

inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Stored members dated 21 December 2026, 21:14, and the archive's comment. The offsets
// count from `base` (a self-extracting program of that many bytes before the archive,
// whose offsets count from the start of the file).
inline std::string zipOf(const std::vector<Member>& members, const std::string& comment = "", std::uint32_t base = 0) {
    const std::uint32_t time = (21u << 11) | (14u << 5), date = ((2026u - 1980u) << 9) | (12u << 5) | 21u;
    std::string out, central;
    for (const Member& m : members) {
        const auto offset = static_cast<std::uint32_t>(out.size()) + base;
        const auto stored = static_cast<std::uint32_t>(m.data.size());
        const std::uint32_t size = m.statedSize >= 0 ? static_cast<std::uint32_t>(m.statedSize) : stored;
        const std::uint32_t compressed = m.compressedSize >= 0 ? static_cast<std::uint32_t>(m.compressedSize) : stored;
        const std::uint32_t flags = m.encrypted ? 1 : 0;
        put(out, 0x04034b50, 4); put(out, 20, 2); put(out, flags, 2); put(out, m.method, 2);
        put(out, time, 2); put(out, date, 2); put(out, crc32(m.data), 4); put(out, compressed, 4); put(out, size, 4);
        put(out, static_cast<std::uint32_t>(m.name.size()), 2); put(out, 0, 2);
        out += m.name + m.data;
        put(central, 0x02014b50, 4); put(central, 20, 2); put(central, 20, 2); put(central, flags, 2);
        put(central, m.method, 2); put(central, time, 2); put(central, date, 2); put(central, crc32(m.data), 4);
        put(central, compressed, 4); put(central, size, 4); put(central, static_cast<std::uint32_t>(m.name.size()), 2);
        put(central, 0, 2); put(central, 0, 2); put(central, 0, 2); put(central, 0, 2); put(central, 0, 4);
        put(central, offset, 4);
        central += m.name;
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size()) + base;
    return out + central + endRecord(members.size(), central.size(), centralOffset, comment);
}

// An archive whose end record promises a central directory of cdSize bytes at offset 0.
inline std::string endRecordOnly(std::uint32_t entries, std::uint32_t cdSize) {
    return std::string(cdSize, '\0') + endRecord(entries, cdSize, 0);
}

// A ZIP64 end record that counts 2^40 files for a central directory of 46 bytes.
inline std::string countsTooMany() {
    return zip64End(1ull << 40, 46, 0) + locator(0) + endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
}

// A Zip64 archive of one member whose locator points 2^40 bytes on, far past the end.
inline std::string locatorPastTheEnd() {
    std::string out = zipOf({{"ONE.TXT", "1"}});
    out.resize(out.size() - 22);   // the plain end record
    const std::uint64_t directory = out.size() - 46 - 7;
    return out + zip64End(1, 46 + 7, directory) + locator(1ull << 40) + endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
}

// An archive made by libzip: members deflated (a name ending in "/" is a folder).
inline std::string deflatedZip(const std::vector<std::pair<std::string, std::string>>& members) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : members) {
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(archive, name.substr(0, name.size() - 1).c_str(), ZIP_FL_ENC_RAW);
            continue;
        }
        zip_source_t* bytes = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), bytes, ZIP_FL_ENC_RAW);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    zip_close(archive);
    std::string out;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        out.resize(static_cast<std::size_t>(stat.size));
        zip_source_read(buffer, out.data(), out.size());
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

}  // namespace sortdesk_test
