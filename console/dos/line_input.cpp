// Lines and comma-separated fields read from the selected numbered file. Reading goes
// through the file's read-ahead (read_ahead.h), so an item consumes exactly its bytes
// and the next operation continues right after it. A 1Ah byte ends the data as the end
// of the file does.
//
// A line ends at CR (a CR LF pair or a lone CR; a lone LF belongs to the line), except
// in a text file that holds no CR at all, as Linux editors write them, whose lines end
// at LF. Each open file is judged once, at its first line: a file whose bytes held then
// show a CR (every CR-ended file does, in its first line) costs nothing more; only
// otherwise is the whole file looked through once for a CR.
//
// Lines are not limited by the file, but memory is: a line or field keeps at most its
// first item_keep_limit bytes (1 MiB) and the rest of it is read and skipped, so a
// caller that keeps the first 80 or 255 characters gets exactly those.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "numbered_files.h"
#include "numbers.h"
#include "operation_start.h"
#include "read_ahead.h"

namespace {

constexpr std::size_t item_keep_limit = std::size_t{1} << 20;
constexpr int end_of_data = -1;

int inputFile = 0;

// How many of the size bytes from come before the first byte of that value (all of them
// when there is none).
std::size_t lengthBefore(const char* from, std::size_t size, char byte) {
    const void* found = std::memchr(from, byte, size);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - from) : size;
}

// One item's walk over the file's read-ahead; finish() consumes what it took.
class Reader {
public:
    explicit Reader(int file_number) : file(file_number), held(read_ahead(file_number)) {}

    // The next byte without consuming it, or end_of_data.
    int peek() {
        if (pos == held.count && !refill()) return end_of_data;
        unsigned char c = static_cast<unsigned char>(held.bytes[pos]);
        return c == 0x1A ? end_of_data : c;
    }
    void take() { ++pos; }
    int hostError() const { return error; }
    bool holds(char byte) const {
        return pos < held.count && std::memchr(held.bytes + pos, byte, held.count - pos) != nullptr;
    }

    // Consumes and returns the bytes held from the position up to the first stop byte or
    // 1Ah (not included), reading the next block when nothing is held.
    std::string_view takeUntil(char stop) {
        if (pos == held.count && !refill()) return {};
        const char* from = held.bytes + pos;
        const std::size_t available = held.count - pos;
        const std::size_t n = lengthBefore(from, lengthBefore(from, available, stop), '\x1a');
        pos += n;
        return {from, n};
    }

    void finish() {
        consume_read_ahead(file, pos);
        pos = 0;
        held = read_ahead(file);
    }

private:
    bool refill() {
        if (ended) return false;
        consume_read_ahead(file, pos);
        pos = 0;
        long got = fill_read_ahead(file);
        held = read_ahead(file);
        if (got <= 0) {
            if (got < 0) error = errno;
            ended = true;
            return false;
        }
        return true;
    }

    int file;
    ReadAhead held;
    std::size_t pos = 0;
    bool ended = false;
    int error = 0;
};

void keep(std::string& text, int c) {
    if (text.size() < item_keep_limit) text += static_cast<char>(c);
}

void keep(std::string& text, std::string_view run) {
    text.append(run.substr(0, item_keep_limit - std::min(text.size(), item_keep_limit)));
}

// Ends the item: the read error, or 62 when the data ended before anything.
void endItem(Reader& reader, bool gotAnything) {
    reader.finish();
    if (reader.hostError() != 0) fail_file_operation(dos_error_from_errno(reader.hostError()));
    else if (!gotAnything) fail_file_operation(62);
}

// One field: blanks skipped, a quoted item or one up to a comma or line end (for a
// number also a blank), then blanks and the separator consumed.
void readFieldText(std::string& text, bool number) {
    begin_file_operation();
    text.clear();
    if (numbered_descriptor(inputFile) < 0) return fail_file_operation(6);
    Reader reader(inputFile);
    while (reader.peek() == ' ') reader.take();
    int c = reader.peek();
    bool gotAnything = c != end_of_data;
    if (c == '"') {
        reader.take();
        while ((c = reader.peek()) != end_of_data && c != '"') {
            keep(text, c);
            reader.take();
        }
        if (c == '"') reader.take();
    } else {
        while ((c = reader.peek()) != end_of_data && c != ',' && c != '\r' && c != '\n' &&
               !(number && c == ' ')) {
            keep(text, c);
            reader.take();
        }
    }
    while (reader.peek() == ' ') reader.take();
    c = reader.peek();
    if (c == ',' || c == '\n') {
        reader.take();
    } else if (c == '\r') {
        reader.take();
        if (reader.peek() == '\n') reader.take();
    }
    endItem(reader, gotAnything);
}

// Whether the file holds a CR anywhere, read through from its start without moving its
// position. A read error keeps the CR rule.
bool fileHoldsCr(int descriptor) {
    std::vector<char> block(65536);
    for (off_t at = 0;;) {
        const ssize_t got = pread(descriptor, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got < 0;
        if (std::memchr(block.data(), '\r', static_cast<std::size_t>(got)) != nullptr) return true;
        at += got;
    }
}

// How the file's lines end, decided at the first line that has any data to read (an
// empty file may still grow into a CR-ended one).
LineEnd lineEndOf(int file, Reader& reader) {
    LineEnd end = line_end(file);
    if (end != LineEnd::undecided || reader.peek() == end_of_data) return end;
    const int savedErrno = errno;
    end = reader.holds('\r') || fileHoldsCr(numbered_descriptor(file)) ? LineEnd::cr : LineEnd::lf;
    errno = savedErrno;
    set_line_end(file, end);
    return end;
}

}  // namespace

void select_input(int file_number) {
    begin_file_operation();
    if (numbered_descriptor(file_number) < 0) fail_file_operation(6);
    inputFile = file_number;
}

void end_input() { inputFile = 0; }

void read_line(std::string& text) {
    begin_file_operation();
    text.clear();
    const int file = inputFile;
    inputFile = 0;
    if (numbered_descriptor(file) < 0) return fail_file_operation(6);
    Reader reader(file);
    bool gotAnything = reader.peek() != end_of_data;
    const bool atLf = lineEndOf(file, reader) == LineEnd::lf;
    const char stop = atLf ? '\n' : '\r';
    for (;;) {
        keep(text, reader.takeUntil(stop));
        if (reader.peek() != static_cast<unsigned char>(stop)) {
            if (reader.peek() == end_of_data) break;
            continue;   // the block ended inside the line
        }
        reader.take();
        if (!atLf && reader.peek() == '\n') reader.take();
        break;
    }
    endItem(reader, gotAnything);
}

int lines_end_at_lf(int file_number) { return line_end(file_number) == LineEnd::lf ? -1 : 0; }

void set_lines_end_at_lf(int file_number, int at_lf) {
    if (numbered_descriptor(file_number) >= 0) set_line_end(file_number, at_lf != 0 ? LineEnd::lf : LineEnd::cr);
}

void read_field(std::string& text) { readFieldText(text, false); }

void read_field(std::int16_t& value) {
    std::string text;
    readFieldText(text, true);
    auto low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(number_value(text)) & 0xFFFFu);
    value = static_cast<std::int16_t>(low);
}
