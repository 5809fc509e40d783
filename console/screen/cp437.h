// Code page 437: the glyph of every byte as a Unicode character, and back.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point shown for a code page 437 byte (control codes as their PC
// glyphs, 0 as a blank).
char32_t cp437_to_unicode(std::uint8_t code);
// Appends the UTF-8 form of the byte's glyph.
void append_cp437_utf8(std::string& out, std::uint8_t code);
// The code page 437 byte of a typed character: ASCII 32-126 as itself, the characters
// of 128-255 as their codes; -1 when code page 437 has no such character.
int unicode_to_cp437(char32_t character);
