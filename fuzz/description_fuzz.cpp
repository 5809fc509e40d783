// A FILE_ID.DIZ cleaned and laid out (cleanDescription, laidOutDescription through
// sortdesk_core) over arbitrary bytes: at most ten lines of at most 45 characters, no
// control byte and no DEL left, no blank at a line's end, no blank line first or last;
// laid out after an entry line, the entry line stays an entry line of the same file and
// every other line is a continuation line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sortdesk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_start();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> text = cleanDescription(bytes);
    if (text.size() > 10) fuzz_fail("more than ten lines");
    if (!text.empty() && (text.front().empty() || text.back().empty())) fuzz_fail("a blank line first or last");
    for (const std::string& line : text) {
        if (line.size() > 45) fuzz_fail("a line longer than 45 characters");
        if (!line.empty() && line.back() == ' ') fuzz_fail("a blank at a line's end");
        for (unsigned char c : line)
            if (c < 0x20 || c == 0x7F) fuzz_fail("a control byte left");
    }
    const std::string entry = "GAME.ZIP          466  12-21-26  The caller's words";
    const EntryLines laid = laidOutDescription(entry, text);
    if (classifyLine(laid.line) != LineKind::entry || fileNameOf(laid.line) != "GAME.ZIP")
        fuzz_fail("the entry line is no longer the entry's");
    if (laid.continuations.size() + 1 != (text.empty() ? 1 : text.size())) fuzz_fail("lines lost or added");
    for (const std::string& line : laid.continuations)
        if (classifyLine(line) != LineKind::continuation) fuzz_fail("a line that is no continuation line");
    return 0;
}
