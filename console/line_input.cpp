// Lines and comma-separated fields read from the selected numbered file. Reading is
// buffered, and after each item the file position is moved back over the bytes read but
// not consumed, so the next operation continues right after the item. A 1Ah byte ends
// the data as the end of the file does.
//
// Lines are not limited by the file, but memory is: a line or field keeps at most its
// first item_keep_limit bytes (1 MiB) and the rest of it is read and skipped, so a
// caller that keeps the first 80 or 255 characters gets exactly those.
#include <cerrno>
#include <unistd.h>
#include <vector>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "numbered_files.h"
#include "screen.h"

namespace {

constexpr std::size_t item_keep_limit = std::size_t{1} << 20;
constexpr std::size_t first_block = 256;
constexpr std::size_t later_block = 65536;
constexpr int end_of_data = -1;

int inputFile = 0;

class Reader {
public:
    explicit Reader(int descriptor) : fd(descriptor) {}

    // The next byte without consuming it, or end_of_data.
    int peek() {
        if (pos == len && !refill()) return end_of_data;
        unsigned char c = static_cast<unsigned char>(buffer[pos]);
        if (c == 0x1A) {
            ended = true;
            return end_of_data;
        }
        return c;
    }
    void take() { ++pos; }
    int hostError() const { return error; }

    // Puts the file position right after what was consumed.
    void finish() {
        if (len > pos) lseek(fd, -static_cast<off_t>(len - pos), SEEK_CUR);
        len = pos = 0;
    }

private:
    bool refill() {
        if (ended) return false;
        std::size_t size = blocks++ == 0 ? first_block : later_block;
        if (buffer.size() < size) buffer.resize(size);
        long got = read_some(fd, buffer.data(), size);
        pos = len = 0;
        if (got <= 0) {
            if (got < 0) error = errno;
            ended = true;
            return false;
        }
        len = static_cast<std::size_t>(got);
        return true;
    }

    int fd;
    std::vector<char> buffer;
    std::size_t len = 0, pos = 0;
    int blocks = 0;
    bool ended = false;
    int error = 0;
};

void keep(std::string& text, int c) {
    if (text.size() < item_keep_limit) text += static_cast<char>(c);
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
    int fd = numbered_descriptor(inputFile);
    if (fd < 0) return fail_file_operation(6);
    Reader reader(fd);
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
    int fd = numbered_descriptor(inputFile);
    inputFile = 0;
    if (fd < 0) return fail_file_operation(6);
    Reader reader(fd);
    bool gotAnything = reader.peek() != end_of_data;
    int c;
    while ((c = reader.peek()) != end_of_data) {
        reader.take();
        if (c == '\r') {
            if (reader.peek() == '\n') reader.take();
            break;
        }
        keep(text, c);
    }
    endItem(reader, gotAnything);
}

void read_field(std::string& text) { readFieldText(text, false); }

void read_field(std::int16_t& value) {
    std::string text;
    readFieldText(text, true);
    auto low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(number_value(text)) & 0xFFFFu);
    value = static_cast<std::int16_t>(low);
}
