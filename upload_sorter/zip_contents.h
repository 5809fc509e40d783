// What the upload view shows of a ZIP archive: its FILE_ID.DIZ (or DESC.SDI) and the
// member list of its central directory, read with libzip from a numbered file of the
// console. Only the archive's end records, its central directory (at most
// centralDirectoryLimit bytes) and a description of at most descriptionLimit bytes are
// read, so a huge or hostile archive costs bounded memory and time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint64_t centralDirectoryLimit = 1048576;
inline constexpr std::uint64_t descriptionLimit = 65536;

struct ZipMember {
    std::string name;        // the bytes of the archive (code page 437 in a DOS archive)
    std::uint64_t size = 0;  // uncompressed
    std::string date;        // "MM-DD-YY HH:MM", "" when the archive gives none
    bool encrypted = false;
};

enum class ZipState { listed, broken, huge };

struct ZipContents {
    ZipState state = ZipState::broken;
    std::string problem;                  // why it is broken or too large, in words
    std::vector<ZipMember> members;
    int encryptedCount = 0;
    std::string descriptionName;          // "FILE_ID.DIZ" or "DESC.SDI" as the archive names it
    std::string description;              // its bytes
    std::string descriptionProblem;       // why it is not shown ("" when it is)
};

// The archive in numbered file fileNumber (open for input), length bytes long.
ZipContents readZipContents(int fileNumber, std::uint32_t length);
