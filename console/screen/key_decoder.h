// Terminal input bytes to PC key numbers, a pure function of the bytes.
//
// The xterm and VT sequences of the cursor keys, Home, End, Ins, Del, PgUp, PgDn and
// F1-F12 (with Shift, Ctrl or Alt for the F keys; in the ESC [ and ESC O forms, and
// rxvt's ESC [ a and ESC O a arrows) give minus their PC scan codes; ESC
// and a letter or digit is Alt with that key where that Alt key is bound, else Esc and
// then the key; ESC alone is Esc; CR and LF are Enter,
// 127 and 8 Backspace; a UTF-8 character gives its code page 437 code. Sequences that
// mean no PC key, and bytes that are no character, are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The Alt keys (Alt and a letter or a digit) that ESC and the letter or digit stand for,
// one bit each. A terminal sends Alt and a key as ESC and the key, and so do tmux and GNU
// screen with an Esc typed just before a key: where no Alt key of the letter or digit is
// bound, the ESC is Esc on its own and the letter or digit follows as itself.
using AltKeySet = std::uint64_t;
inline constexpr AltKeySet every_alt_key = ~AltKeySet{0};
// The bit of an Alt key (key_alt_c, ...); 0 for a key that is no Alt letter or digit.
AltKeySet alt_key_bit(int key);

struct DecodedKey {
    int key = 0;            // key number; 0 when the bytes were dropped
    std::size_t used = 0;   // bytes taken; 0 when more bytes are needed to decide
};

// Decodes the key at the start of bytes (not empty). With complete set, no more bytes
// will follow at once (the short wait after an ESC has passed, or the input has ended),
// so a lone ESC is Esc and a cut-off sequence is dropped; then used is never 0.
// With terminal set the bytes come from a terminal, where ESC ESC [ A is Alt and a
// cursor key; from a pipe it stays Esc and then the key. bound names the Alt keys that
// ESC and a letter or digit (or ESC O alone) stand for.
DecodedKey decode_key(std::string_view bytes, bool complete, bool terminal = false,
                      AltKeySet bound = every_alt_key);
