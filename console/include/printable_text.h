// Text from a file, a caller or a folder name as it may be printed or reported.
#pragma once

#include <string>
#include <string_view>

// Its control characters (below 20h, and 7Fh) become "?", so none of them acts on the
// screen's driver, the terminal or on what reads standard output. To show every byte as
// its glyph, write_screen the text itself over it.
inline std::string printable_text(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < ' ' || c == 127) c = '?';
    return shown;
}
