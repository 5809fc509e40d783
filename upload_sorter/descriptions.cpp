// An entry's description taken from its upload (D): the archive's FILE_ID.DIZ (or
// DESC.SDI), cleaned to the convention of at most ten lines of 45 characters and laid
// out in the listing's own columns: its first line from column 34 of the entry line, the
// others as continuation lines ("|" in column 32, the text from column 34). D again brings
// the caller's words back; each side keeps what E changed in it.
#include "sortdesk.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dosfiles.h"
#include "screen.h"
#include "trailing_blanks.h"
#include "zip_contents.h"

namespace {

constexpr int uploadFile = 9;
constexpr std::size_t lineWidth = 45, lineLimit = 10;
constexpr char escape = 0x1B, endOfText = 0x1A;

// An ANSI sequence from the ESC at `at`: skipped, and what it stands for added to the line
// (a cursor forward, ESC[nC, stands for n blanks); `at` ends on its last byte.
void skipEscape(const std::string& bytes, std::size_t& at, std::string& line) {
    if (at + 1 >= bytes.size()) return;
    const unsigned char next = static_cast<unsigned char>(bytes[at + 1]);
    if (next != '[') {
        if (next >= 0x40 && next <= 0x5F) ++at;   // ESC and one byte
        return;
    }
    std::size_t k = at + 2;
    std::string parameters;
    while (k < bytes.size() && static_cast<unsigned char>(bytes[k]) >= 0x20 && static_cast<unsigned char>(bytes[k]) <= 0x3F)
        parameters += bytes[k++];
    if (k < bytes.size() && static_cast<unsigned char>(bytes[k]) >= 0x40 && static_cast<unsigned char>(bytes[k]) <= 0x7E) {
        if (bytes[k] == 'C') {
            const std::int32_t count = parameters.empty() ? 1 : number_value(parameters);
            line.append(static_cast<std::size_t>(count < 1 ? 1 : count > 45 ? 45 : count), ' ');
        }
        at = k;
    } else {
        at = k - 1;   // cut short: the byte after it is text again
    }
}

// The text's lines: CR, LF or CR LF end a line, Ctrl-Z ends the text, ANSI sequences and
// control bytes go (a tab becomes a blank), every other byte stays.
std::vector<std::string> textLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        const auto code = static_cast<unsigned char>(c);
        if (c == endOfText) break;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
            lines.push_back(line);
            line.clear();
            pending = false;
            continue;
        }
        pending = true;
        if (c == escape) {
            skipEscape(bytes, at, line);
        } else if (c == '\t') {
            line += ' ';
        } else if (code >= 0x20 && code != 0x7F) {
            line += c;
        }
    }
    if (pending) lines.push_back(line);
    return lines;
}

// A line longer than the convention goes on in the next, broken at its last blank that
// fits (or at 45 characters when there is none).
void addWrapped(std::string line, std::vector<std::string>& lines) {
    line = without_trailing_blanks(line);
    while (line.size() > lineWidth) {
        std::size_t cut = line.rfind(' ', lineWidth);
        std::string rest;
        if (cut == std::string::npos || line.find_first_not_of(' ') >= cut) {
            rest = line.substr(lineWidth);
            line.resize(lineWidth);
        } else {
            rest = line.substr(cut + 1);
            line.resize(cut);
        }
        lines.push_back(without_trailing_blanks(line));
        line = rest.substr(std::min(rest.size(), rest.find_first_not_of(' ')));
    }
    lines.push_back(line);
}

// Why the upload gives no description, or "" with its text.
std::string readDiz(const UploadEntry& entry, std::vector<std::string>& text) {
    if (!isPlainName(fileNameOf(entry.line))) return "No FILE_ID.DIZ: the entry names no file";
    const std::string path = uploadPathOf(entry);
    if (plain_file(path) == 0) return "No FILE_ID.DIZ: the upload is missing or not a plain file";
    close_files({uploadFile});
    open_file(path, uploadFile, 0, mode_input);
    if (file_error_code() != 0) return "No FILE_ID.DIZ: the upload cannot be read";
    const std::int32_t length = file_length(uploadFile);
    if (length >= INT32_MAX) {
        close_files({uploadFile});
        return "No FILE_ID.DIZ: the upload is 2 GB or more";
    }
    const ZipContents zip = readZipContents(uploadFile, static_cast<std::uint32_t>(length));
    close_files({uploadFile});
    if (zip.state == ZipState::huge) return "No FILE_ID.DIZ: the archive is too large to look into";
    if (zip.state == ZipState::broken) return "No FILE_ID.DIZ: the upload is no ZIP archive that can be read";
    if (zip.descriptionName.empty()) return "No FILE_ID.DIZ or DESC.SDI in the archive";
    if (!zip.descriptionProblem.empty()) return zip.descriptionName + " is not used: " + zip.descriptionProblem;
    text = cleanDescription(zip.description);
    if (text.empty()) return zip.descriptionName + " holds no text";
    return "";
}

}  // namespace

std::vector<std::string> cleanDescription(const std::string& bytes) {
    std::vector<std::string> lines;
    for (const std::string& line : textLines(bytes)) {
        if (lines.size() >= lineLimit) break;
        addWrapped(line, lines);
        // Nothing blank before the text (a blank line, or a line's blanks wrapped away).
        while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    }
    if (lines.size() > lineLimit) lines.resize(lineLimit);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string lineWithText(const std::string& line, const std::string& text) {
    std::string head = line.substr(0, 33);
    head.resize(33, ' ');
    return without_trailing_blanks(head + text);
}

std::string newContinuationLine(const std::string& text) { return lineWithText(std::string(31, ' ') + "|", text); }

EntryLines laidOutDescription(const std::string& entryLine, const std::vector<std::string>& text) {
    EntryLines lines;
    lines.line = lineWithText(entryLine, text.empty() ? std::string() : text.front());
    for (std::size_t k = 1; k < text.size(); ++k) lines.continuations.push_back(newContinuationLine(text[k]));
    return lines;
}

bool isDescriptionOf(const std::vector<std::string>& lines, const EntryLines& base) {
    const std::size_t headWidth = 33, endColumn = descriptionEndColumn;
    const std::size_t most = std::max<std::size_t>(descriptionRows, 1 + base.continuations.size());
    if (lines.empty() || lines.size() > most) return false;
    const std::string& first = lines.front();
    if (first != base.line && first != lineWithText(base.line, first.size() > headWidth ? first.substr(headWidth) : ""))
        return false;
    // A line's bytes outside the field D and E write into: its first 33 columns and what
    // lies past the last column.
    auto outside = [&](const std::string& line) {
        return line.substr(0, headWidth) + (line.size() > endColumn ? line.substr(endColumn) : std::string());
    };
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        const std::string* was = k == 0                            ? &base.line
                                 : k <= base.continuations.size() ? &base.continuations[k - 1]
                                                                  : nullptr;
        if (was != nullptr && line == *was) continue;
        if (k > 0 && classifyLine(line) != LineKind::continuation) return false;
        if (line.size() > std::max(endColumn, was != nullptr ? was->size() : 0)) return false;
        const std::string field =
            line.size() > headWidth ? line.substr(headWidth, endColumn - headWidth) : std::string();
        const std::string around = outside(line);
        if (field.find_first_of("\r\n") != std::string::npos ||
            (around.find_first_of("\r\n") != std::string::npos && (was == nullptr || around != outside(*was))))
            return false;
    }
    return true;
}

std::string toggleDizDescription(int number) {
    std::map<std::int32_t, Revision>& revisions = sortdesk.listing.revisions;
    const auto found = revisions.find(number);
    if (found != revisions.end() && found->second.dizTaken) {
        found->second.dizShown = !found->second.dizShown;
        return "";
    }
    const UploadEntry entry = uploadEntry(number);
    std::vector<std::string> text;
    const std::string problem = readDiz(entry, text);
    if (!problem.empty()) return problem;
    Revision revision;
    if (found != revisions.end()) revision = found->second;
    else revision.caller = {entry.line, entry.continuations};
    revision.diz = laidOutDescription(revision.caller.line, text);
    revision.dizTaken = revision.dizShown = true;
    revisions[number] = revision;
    return "";
}

void reviseDescription(int number, const EntryLines& lines) {
    std::map<std::int32_t, Revision>& revisions = sortdesk.listing.revisions;
    const auto found = revisions.find(number);
    if (found == revisions.end()) return setDescription(number, lines);
    (found->second.dizShown ? found->second.diz : found->second.caller) = lines;
}

void lookForUnlistedDescription(int number) {
    Listing& listing = sortdesk.listing;
    const int index = number - listing.entryCount - 1;
    if (index < 0 || index >= static_cast<int>(listing.unlisted.size())) return;
    UnlistedUpload& upload = listing.unlisted[static_cast<std::size_t>(index)];
    if (upload.descriptionLooked) return;
    upload.descriptionLooked = true;
    // Its FILE_ID.DIZ, where it has one, is its description; D takes it away again.
    if (listing.revisions.count(number) == 0) toggleDizDescription(number);
}
