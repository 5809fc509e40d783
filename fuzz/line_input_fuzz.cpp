// read_line, read_field (text and number), read_bytes and at_end_of_file over arbitrary
// bytes in a numbered file, each compared with a plain model of the line and field rules
// (CR or CR LF ends a line and a lone LF belongs to it, in data without any CR an LF ends
// it, 1Ah ends the data for an item, each item leaves the position right after what it
// consumed), with seeks and length tests in between (the file's read buffer must never
// show); count_lines beside them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dosfiles.h"
#include "../console/dos/tests/line_rules_model.h"
#include "fuzz_support.h"
#include "screen.h"

namespace {

constexpr int fileNumber = 3;

struct Model {
    std::string_view data;
    std::size_t pos = 0;

    bool atEnd() const { return model_at_end(data, pos); }
    std::string line() { return model_line(data, pos); }
    std::string field(bool number) { return model_field(data, pos, number); }

    std::string bytes(std::string text) {
        const std::size_t n = std::min(text.size(), data.size() - pos);
        text.replace(0, n, data.substr(pos, n));
        pos += n;
        return text;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_start();
    if (size == 0) return 0;
    // The first byte picks the order of the reads, the rest is the file.
    const unsigned script = bytes[0];
    const unsigned seeks = size > 1 ? bytes[1] : 0;   // also part of the file
    const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    fuzz_write_file("input.txt", data);

    std::string buffer(256, ' ');
    const std::int32_t counted = count_lines("C:\\INPUT.TXT", buffer);
    if (counted != model_line_count(data)) fuzz_fail("count_lines differs from the line count rule");

    open_file("c:\\Input.Txt", fileNumber, 0, mode_input);
    Model model{data};
    std::size_t steps = 0;
    while (true) {
        const bool end = at_end_of_file(fileNumber) != 0;
        if (end != model.atEnd()) fuzz_fail("at_end_of_file differs from the data");
        if (end) break;
        if (++steps > 2 * data.size() + 1) fuzz_fail("an item consumed nothing");   // seeks end at data.size()
        if (seeks != 0 && steps % (1 + seeks % 13) == 0 && steps < data.size()) {
            // Back or forward to a place the items have or have not reached yet.
            const std::size_t target = (seeks * steps) % (data.size() + 1);
            seek_file(fileNumber, static_cast<std::uint32_t>(target + 1));
            model.pos = target;
            if (file_length(fileNumber) != static_cast<std::int32_t>(data.size()))
                fuzz_fail("file_length differs from the data");
            if ((at_end_of_file(fileNumber) != 0) != model.atEnd()) fuzz_fail("at_end_of_file after a seek differs");
        }
        switch ((script >> ((steps % 4) * 2)) & 3u) {
        case 0: {
            std::string text = "stale";
            select_input(fileNumber);
            read_line(text);
            if (text != model.line()) fuzz_fail("read_line differs from the line rules");
            break;
        }
        case 1: {
            std::string text = "stale";
            select_input(fileNumber);
            read_field(text);
            end_input();
            if (text != model.field(false)) fuzz_fail("read_field (text) differs");
            break;
        }
        case 2: {
            std::int16_t value = 12345;
            select_input(fileNumber);
            read_field(value);
            end_input();
            const auto expected = static_cast<std::int16_t>(
                static_cast<std::uint16_t>(static_cast<std::uint32_t>(number_value(model.field(true))) & 0xFFFFu));
            if (value != expected) fuzz_fail("read_field (number) differs");
            break;
        }
        default: {
            std::string text(1 + steps % 7, '#');
            const std::string expected = model.bytes(text);
            read_bytes(fileNumber, text);
            if (text != expected) fuzz_fail("read_bytes after items differs");
            break;
        }
        }
    }
    close_files({fileNumber});
    return 0;
}
