// What kind of file an upload is, from its name and its first bytes: a ZIP archive
// (also one after the program of a self-extracting archive), another archive named by
// its signature, text, or anything else.
#pragma once

#include <cstdint>
#include <string>

enum class UploadKind { zip, selfExtractingZip, otherArchive, empty, text, other };

struct UploadType {
    UploadKind kind = UploadKind::other;
    std::string archiveName;   // of another archive: "ARJ", "LHA", "RAR", "7z", "ARC", "ZOO"
};

// A file is text when the start of it holds no control character but tab, the line
// ends, form feed, Ctrl-Z and ESC; so many bytes of it are looked at.
inline constexpr std::uint32_t uploadStartBytes = 4096;

// The upload open as numbered file fileNumber, length bytes long; start holds its first
// bytes (up to uploadStartBytes). A program ("MZ") is a self-extracting ZIP archive when
// an end record of a ZIP archive ends it.
UploadType uploadTypeOf(const std::string& name, const std::string& start, int fileNumber, std::uint32_t length);
