// What the upload view shows of a ZIP archive: its comment, its FILE_ID.ANS, FILE_ID.DIZ
// or DESC.SDI, and the member list of its central directory, read with libzip from a numbered file of the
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
    bool folder = false;     // a name ending with a slash
};

enum class ZipState { listed, broken, huge };

struct ZipContents {
    ZipState state = ZipState::broken;
    std::string problem;                  // why it is broken or too large, in words
    std::vector<ZipMember> members;
    int encryptedCount = 0;
    int folderCount = 0;                  // of the members, those that are folders
    std::uint64_t start = 0;              // where the archive begins after a self-extractor's program
    std::string comment;                  // the archive's comment, its bytes
    // "FILE_ID.ANS", "FILE_ID.DIZ" or "DESC.SDI" as the archive names it, the first of
    // them it holds.
    std::string descriptionName;
    std::string description;              // its bytes
    bool descriptionAnsi = false;         // a FILE_ID.ANS, or a description in ANSI colours
    std::string descriptionProblem;       // why it is not shown ("" when it is)
};

struct ZipNumberedFile;
// libzip weighs every end record it finds in the archive's tail, and sizes its tables by
// the counts they give before it reads a single entry. So every candidate is looked at
// first: one that promises a central directory beyond centralDirectoryLimit makes the
// archive huge; one whose Zip64 end record is damaged, or that counts more entries than
// its directory can hold, makes it broken. False, with the state and the problem in
// contents, when libzip must not be given the archive.
bool zipEndRecordsBounded(ZipNumberedFile& file, ZipContents& contents);

// The archive in numbered file fileNumber (open for input), length bytes long.
ZipContents readZipContents(int fileNumber, std::uint32_t length);
