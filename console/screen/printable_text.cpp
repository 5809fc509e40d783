/*
 * Replaces control bytes and 127 with '?', keeping length and high bytes.
 */
#include <string>

#include "screen.h"

std::string printable_text(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < ' ' || c == 127) c = '?';
    return shown;
}
