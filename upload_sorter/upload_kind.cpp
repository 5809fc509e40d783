#include "upload_kind.h"

#include <string_view>

#include "browse.h"
#include "zip_numbered_file.h"
#include "zip_records.h"

namespace {

bool startsWith(const std::string& bytes, std::string_view signature, std::size_t at = 0) {
    return bytes.size() >= at + signature.size() && bytes.compare(at, signature.size(), signature) == 0;
}

// Another archive by the signature its first bytes carry; "" when none.
std::string archiveSignature(const std::string& start) {
    if (startsWith(start, "\x60\xEA")) return "ARJ";
    // "-lh5-" and its kin after the header's length and checksum.
    if (start.size() >= 7 && start[2] == '-' && start[3] == 'l' && (start[4] == 'h' || start[4] == 'z') &&
        start[6] == '-')
        return "LHA";
    if (startsWith(start, "Rar!\x1A\x07")) return "RAR";
    if (startsWith(start, std::string_view("7z\xBC\xAF\x27\x1C", 6))) return "7z";
    if (startsWith(start, "\xDC\xA7\xC4\xFD", 20)) return "ZOO";
    // ARC: Ctrl-Z, a method from 1 to 11, then a member name of printable characters
    // ending in NUL within its 13 bytes.
    if (start.size() >= 15 && start[0] == '\x1A' && start[1] >= 1 && start[1] <= 11) {
        for (std::size_t k = 2; k < 15; ++k) {
            const auto c = static_cast<unsigned char>(start[k]);
            if (c == 0) return k > 2 ? "ARC" : "";
            if (c < 0x21 || c > 0x7E) return "";
        }
    }
    return "";
}

bool zipName(const std::string& name) {
    const std::string upper = upperCase(name);
    return upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".ZIP") == 0;
}

// Whether an end record of a ZIP archive stands in the file's last bytes.
bool endsWithZipArchive(int fileNumber, std::uint32_t length) {
    ZipNumberedFile file;
    file.fileNumber = fileNumber;
    file.length = length;
    file.budget = 2 * zipEndSearch;
    ZipTail tail;
    ZipFault fault;
    return readZipTail(zipSourceOf(file), zipEndSearch, tail, fault) && !tail.records.empty();
}

bool looksLikeText(const std::string& start) {
    for (unsigned char c : start)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != 0x1A && c != 0x1B) return false;
    return true;
}

}  // namespace

UploadType uploadTypeOf(const std::string& name, const std::string& start, int fileNumber, std::uint32_t length) {
    if (startsWith(start, "PK\x03\x04") || startsWith(start, "PK\x05\x06")) return {UploadKind::zip, ""};
    const std::string other = archiveSignature(start);
    if (!other.empty()) return {UploadKind::otherArchive, other};
    if (zipName(name)) return {UploadKind::zip, ""};
    if (startsWith(start, "MZ") && endsWithZipArchive(fileNumber, length)) return {UploadKind::selfExtractingZip, ""};
    if (length == 0) return {UploadKind::empty, ""};
    if (looksLikeText(start)) return {UploadKind::text, ""};
    return {UploadKind::other, ""};
}
