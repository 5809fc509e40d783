// The upload view (V in the entry browser): a full-screen look into the entry's uploaded
// file, in the browser's colours and frame. First what the checks found of it; then a
// ZIP archive (also a self-extracting one) shows its comment, its FILE_ID.ANS,
// FILE_ID.DIZ or DESC.SDI and its member list, another archive its kind, a text file its
// first lines, anything else its size. Every byte is written into the screen cells as
// its code page 437 glyph (an ANSI description is first put into cells of its own by the
// console's interpreter); the screen the browser showed is put back when the view ends.
#include "sortdesk.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dosfiles.h"
#include "screen.h"

#include "browse.h"
#include "upload_kind.h"
#include "vetting.h"
#include "zip_contents.h"

namespace {

constexpr int uploadFile = 2;
constexpr int attrHeading = 0x6A;   // bright green on brown, as ansiHeading
constexpr int firstBodyRow = 7, lastBodyRow = 23;
constexpr int bodyRows = lastBodyRow - firstBodyRow + 1;
// Of a text file, at most this many bytes and lines are shown.
constexpr std::uint32_t textBytesShown = 65536;
constexpr std::size_t textLinesShown = 2000;
// Of an ANSI description, at most this many rows are shown.
constexpr int ansiRowsShown = 500;

// The escapes are code page 437 bytes for the two arrows and the vertical bar; the blank after
// each B3 also ends the hex escape.
const std::string viewKeys = "\x18\x19 Scroll \xB3 PgUp PgDn Page \xB3 <ESC> or <ENTER> Back to the entry ";

struct ViewLine {
    std::string text;                 // at most 80 bytes
    int attribute = attrText;
    std::vector<std::uint8_t> cells;  // instead of the text: a row of 80 cells, two bytes each
};

// Filled once by describeUpload and only read afterwards, so scrolling never touches the file
// again.
struct UploadView {
    std::string summary;
    std::vector<ViewLine> lines;
};

std::string bytesText(std::uint64_t bytes) {
    return groupThousands(std::to_string(bytes)) + (bytes == 1 ? " byte" : " bytes");
}

void addLine(UploadView& view, const std::string& text, int attribute = attrText) {
    view.lines.push_back({text.substr(0, 80), attribute, {}});
}

// Words of the program's own, wrapped at blanks into rows of at most 80 bytes.
void addMessage(UploadView& view, const std::string& text) {
    std::string rest = text;
    while (rest.size() > 80) {
        // The search includes index 80, so a word that ends exactly in column 80 stays on its row.
        std::size_t cut = rest.rfind(' ', 80);
        // A word longer than a row is split at 80, and a leading blank does not produce an empty
        // row.
        if (cut == std::string::npos || cut == 0) cut = 80;
        addLine(view, rest.substr(0, cut));
        // Drops only the blank at the break. The index is valid because rest is longer than 80
        // bytes here and cut is at most 80.
        rest = rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
    }
    addLine(view, rest);
}

// Text as rows of at most 80 bytes: lines end at CR, LF or CR LF, a Ctrl-Z ends the text,
// tabs go to the next multiple of 8; any other byte stays, to be shown as its glyph.
void addText(UploadView& view, const std::string& bytes, int attribute, std::size_t maxLines) {
    std::string row;
    // True while a row has begun but is not yet stored, so text that ends in a line break gets no
    // extra empty row, while text without one still gets its last row.
    bool pending = false;
    auto endRow = [&] {
        if (view.lines.size() < maxLines) addLine(view, row, attribute);
        row.clear();
        pending = false;
    };
    for (std::size_t k = 0; k < bytes.size() && view.lines.size() < maxLines; ++k) {
        const char c = bytes[k];
        if (c == '\x1A') break;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') ++k;
            endRow();
            continue;
        }
        pending = true;
        if (c == '\t') {
            // With 3 bytes in the row a tab adds 5 blanks, with 8 it adds 8. The row is shorter
            // than 80 here and 80 is a multiple of 8, so a tab fills the row at most exactly.
            row.append(8 - row.size() % 8, ' ');
        } else {
            row += c;
        }
        if (row.size() >= 80) {
            std::string rest = row.substr(80);
            row.resize(80);
            endRow();
            row = rest;
            pending = !rest.empty();
        }
    }
    if (pending) endRow();
}

// Reads from the start of the file, as file positions count from 1. Callers limit count to the
// file's size.
std::string bytesAt(std::uint32_t count) {
    std::string bytes(count, '\0');
    seek_file(uploadFile, 1);
    read_bytes(uploadFile, bytes, static_cast<int>(count));
    return bytes;
}

// A mark (* encrypted), the name in 45 columns, the size right-aligned in 13, the date.
std::string memberRow(const std::string& mark, const std::string& name, const std::string& size,
                      const std::string& date) {
    std::string row = mark + name.substr(0, 45);
    row.resize(46, ' ');
    // The test keeps the unsigned subtraction from wrapping when the size text is longer than 13;
    // 9,999,999,999 just fills the column.
    row.append(size.size() < 13 ? 13 - size.size() : 0, ' ');
    return row + size + "  " + date;
}

std::string memberRow(const ZipMember& member) {
    return memberRow(member.encrypted ? "*" : " ", member.name, groupThousands(std::to_string(member.size)),
                     member.date);
}

std::string countText(std::size_t count, const char* one, const char* many) {
    return groupThousands(std::to_string(count)) + " " + (count == 1 ? one : many);
}

// The description in its ANSI colours, row by row, as the console's interpreter puts it
// into cells of its own.
void addAnsi(UploadView& view, const std::string& text) {
    std::vector<std::uint8_t> cells;
    const int rows = ansi_cells(text, 80, ansiRowsShown, cells);
    for (int row = 0; row < rows; ++row) {
        ViewLine line;
        line.cells.assign(cells.begin() + row * 160, cells.begin() + (row + 1) * 160);
        view.lines.push_back(std::move(line));
    }
}

void describeZip(UploadView& view, std::uint32_t length, bool selfExtracting) {
    const ZipContents zip = readZipContents(uploadFile, length);
    if (zip.state == ZipState::broken) {
        view.summary = "Broken ZIP archive, " + bytesText(length);
        addMessage(view, "The archive cannot be read: " + zip.problem + ".");
        return;
    }
    if (zip.state == ZipState::huge) {
        view.summary = "Huge ZIP archive, " + bytesText(length);
        addMessage(view, "Its files are not listed: " + zip.problem + ".");
        return;
    }
    const std::size_t count = zip.members.size();
    const auto folders = static_cast<std::size_t>(zip.folderCount);
    view.summary = std::string(selfExtracting ? "Self-extracting ZIP archive, " : "ZIP archive, ") + bytesText(length) +
                   ", " + countText(count - folders, "file", "files") +
                   (folders > 0 ? ", " + countText(folders, "folder", "folders") : "");
    if (!zip.comment.empty()) {
        addLine(view, "Archive comment:");
        addText(view, zip.comment, attrValue, SIZE_MAX);
        addLine(view, "");
    }
    if (!zip.descriptionName.empty()) {
        if (zip.descriptionProblem.empty()) {
            addLine(view, zip.descriptionName + ":");
            if (zip.descriptionAnsi) addAnsi(view, zip.description);
            else addText(view, zip.description, attrValue, SIZE_MAX);
        } else {
            addMessage(view, zip.descriptionName + " is not shown: " + zip.descriptionProblem + ".");
        }
        addLine(view, "");
    }
    if (count == 0) {
        addLine(view, "The archive is empty: it holds no files.");
        return;
    }
    if (zip.encryptedCount > 0)
        addMessage(view, "Encrypted: " + std::to_string(zip.encryptedCount) + " of " +
                             std::to_string(count - folders) + " files need a password (marked *).");
    addLine(view, memberRow(" ", "Name", "Size", "Date"), attrValue);
    for (const ZipMember& member : zip.members) addLine(view, memberRow(member));
}

void describeOpenUpload(UploadView& view, const std::string& name) {
    const std::int32_t length = file_length(uploadFile);
    if (length >= INT32_MAX) {
        view.summary = "Huge file, 2 GB or more";
        addLine(view, "It is too large to be read here.");
        return;
    }
    const auto size = static_cast<std::uint32_t>(length);
    const std::string start = bytesAt(std::min(size, uploadStartBytes));
    const UploadType type = uploadTypeOf(name, start, uploadFile, size);
    switch (type.kind) {
    case UploadKind::zip: return describeZip(view, size, false);
    case UploadKind::selfExtractingZip: return describeZip(view, size, true);
    case UploadKind::otherArchive:
        view.summary = type.archiveName + " archive, " + bytesText(size);
        addMessage(view, "Its files are not listed: SORTDESK looks inside ZIP archives only.");
        return;
    case UploadKind::empty: view.summary = "0 bytes: an empty file, not an archive"; return;
    case UploadKind::text:
        view.summary = "Text file, " + bytesText(size);
        addText(view, bytesAt(std::min(size, textBytesShown)), attrValue, textLinesShown);
        if (size > textBytesShown) addLine(view, "(the first " + bytesText(textBytesShown) + " shown)");
        return;
    case UploadKind::other: break;
    }
    view.summary = bytesText(size) + ": not an archive";
}

UploadView describeUpload(const UploadEntry& entry) {
    UploadView view;
    const std::string name = fileNameOf(entry.line);
    const std::string path = uploadPathOf(entry);
    if (!isPlainName(name)) {
        view.summary = "Not a file name";
        addMessage(view, "\"" + name + "\" names no file of the upload directory.");
        return view;
    }
    close_files({uploadFile});
    if (plain_file(path) == 0) {
        open_file(path, uploadFile, 0, mode_input);
        const int error = file_error_code();
        close_files({uploadFile});
        const bool missing = error == 2 || error == 3;
        view.summary = missing ? "Upload missing" : "Not a plain file";
        addMessage(view, upperCase(path) + (missing ? " does not exist." : " is a folder, a link or a device."));
        return view;
    }
    open_file(path, uploadFile, 0, mode_input);
    if (file_error_code() != 0) {
        view.summary = "Upload not readable";
        addMessage(view, upperCase(path) + " cannot be read: " + file_error_words(file_error_code()) + ".");
        close_files({uploadFile});
        return view;
    }
    describeOpenUpload(view, name);
    close_files({uploadFile});
    return view;
}

void showFrame(const UploadEntry& entry, const UploadView& view) {
    // Row 1 is left alone, so the browser's title bar stays in place.
    clear_area(2, 1, 24, 80, attrText);
    write_screen("Contents of " + fileNameOf(entry.line), 3, 26, attrBar);
    // From column 8, 71 bytes and the two blanks end exactly in column 80.
    write_screen(" " + view.summary.substr(0, 71) + " ", 5, 8, attrHeading);
    showKeyBar(viewKeys);
}

void showBody(const UploadView& view, int top) {
    clear_area(firstBodyRow, 1, lastBodyRow, 80, attrText);
    const int count = static_cast<int>(view.lines.size());
    for (int row = 0; row < bodyRows && top + row < count; ++row) {
        const ViewLine& line = view.lines[static_cast<std::size_t>(top + row)];
        if (!line.cells.empty()) restore_area(firstBodyRow + row, 1, firstBodyRow + row, 80, line.cells);
        else write_screen(line.text, firstBodyRow + row, 1, line.attribute);
    }
    clear_area(24, 1, 24, 80, attrText);
    if (count > bodyRows) {
        const int last = std::min(count, top + bodyRows);
        write_screen("Lines " + number_text(top + 1) + " to " + number_text(last) + " of " + number_text(count), 24,
                     8, attrText);
    }
}


// What the checks found, whole, above the rest.
UploadView withFindings(const UploadEntry& entry, const UploadView& described) {
    UploadView view;
    view.summary = described.summary;
    const std::vector<Finding> findings = entryFindings(entry.number, true);
    for (const Finding& finding : findings) addMessage(view, finding.label + finding.words);
    if (!findings.empty() && !described.lines.empty()) addLine(view, "");
    view.lines.insert(view.lines.end(), described.lines.begin(), described.lines.end());
    return view;
}

}  // namespace

void viewUpload(const UploadEntry& entry) {
    std::vector<std::uint8_t> shown;
    save_area(1, 1, 25, 80, shown);
    const int cursorRow = cursor_row(), cursorColumn = cursor_column();

    const UploadView described = describeUpload(entry);
    UploadView view = withFindings(entry, described);
    showFrame(entry, view);
    int top = 0;
    for (;;) {
        const int lastTop = std::max(0, static_cast<int>(view.lines.size()) - bodyRows);
        top = std::clamp(top, 0, lastTop);
        showBody(view, top);
        const int key = waitKeyOrFindings(entry.number);
        if (key == key_none) {
            view = withFindings(entry, described);
            continue;
        }
        if (key == folded_esc || key == folded_enter) break;
        if (key == folded_up) top -= 1;
        else if (key == folded_down) top += 1;
        else if (key == folded_key(key_pgup)) top -= bodyRows;
        else if (key == folded_key(key_pgdn)) top += bodyRows;
        else if (key == folded_key(key_home)) top = 0;
        else if (key == folded_key(key_end)) top = lastTop;
    }

    restore_area(1, 1, 25, 80, shown);
    locate(cursorRow, cursorColumn);
}
