#include "key_decoder.h"

#include <algorithm>
#include <cstdint>

#include "cp437.h"
#include "keys.h"

namespace {

constexpr std::size_t maxSequence = 64;

// PC scan codes of Alt and a letter, a to z.
constexpr int altLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Scan code of F1..F12 with no modifier, Shift, Ctrl, Alt.
int functionKey(int n, int modifier) {
    if (n <= 10) {
        static constexpr int base[4] = {59, 84, 94, 104};
        return base[modifier] + n - 1;
    }
    static constexpr int high[4] = {133, 135, 137, 139};
    return high[modifier] + n - 11;
}

// xterm's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...) as 0 none, 1 Shift, 2 Ctrl, 3 Alt.
int modifierOf(int parameter) {
    if (parameter < 2) return 0;
    int bits = parameter - 1;
    if (bits & 4) return 2;
    if (bits & 2) return 3;
    if (bits & 1) return 1;
    return 0;
}

// Final letters of ESC [ and ESC O sequences; 0 when not a key.
int letterKey(char final, int modifier) {
    switch (final) {
    case 'A': return key_up;
    case 'B': return key_down;
    case 'C': return key_right;
    case 'D': return key_left;
    case 'a': return key_up;  // rxvt: Shift (ESC [) and Ctrl (ESC O) with the arrows
    case 'b': return key_down;
    case 'c': return key_right;
    case 'd': return key_left;
    case 'H': return key_home;
    case 'F': return key_end;
    case 'E': return key_none;  // keypad 5
    case 'Z': return key_shift_tab;
    case 'P': return -functionKey(1, modifier);
    case 'Q': return -functionKey(2, modifier);
    case 'R': return -functionKey(3, modifier);
    case 'S': return -functionKey(4, modifier);
    default: return 0;
    }
}

// ESC [ n ~ keys.
int tildeKey(int n, int modifier) {
    switch (n) {
    case 1: case 7: return key_home;
    case 4: case 8: return key_end;
    case 2: return key_ins;
    case 3: return key_del;
    case 5: return key_pgup;
    case 6: return key_pgdn;
    case 11: case 12: case 13: case 14: case 15: return -functionKey(n - 10, modifier);
    case 17: case 18: case 19: case 20: case 21: return -functionKey(n - 11, modifier);
    case 23: case 24: return -functionKey(n - 12, modifier);
    default: return 0;
    }
}

int controlKey(std::uint8_t byte) {
    if (byte == '\r' || byte == '\n') return key_enter;
    if (byte == 127 || byte == 8) return key_backspace;
    if (byte == 0) return key_ctrl_at;
    return byte;
}

// ESC [ ... : parameters and intermediates up to a final byte.
DecodedKey csi(std::string_view bytes, bool complete) {
    std::size_t i = 2;
    // The Linux console's F1-F5: ESC [ [ A..E.
    if (bytes.size() > 2 && bytes[2] == '[') {
        if (bytes.size() < 4) return {0, complete ? bytes.size() : 0};
        char f = bytes[3];
        int key = (f >= 'A' && f <= 'E') ? -functionKey(f - 'A' + 1, 0) : 0;
        return {key, 4};
    }
    int parameters[2] = {0, 0};
    int count = 0;
    bool started = false;
    for (; i < bytes.size(); ++i) {
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (i >= maxSequence) {
            // Far too long for a key: dropped up to its end.
            while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] < 0x40) ++i;
            if (i < bytes.size() && bytes[i] >= 0x40 && bytes[i] <= 0x7E) ++i;
            return {0, i};
        }
        if (byte >= '0' && byte <= '9') {
            if (!started) {
                ++count;
                started = true;
            }
            if (count <= 2) {
                int& p = parameters[count - 1];
                p = p > 999 ? p : p * 10 + (byte - '0');
            }
        } else if (byte == ';') {
            if (!started) ++count;
            started = false;
        } else if (byte >= 0x20 && byte < 0x40) {
            // private markers and intermediates: not a key of ours, but read to the end
            count = 99;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            if (count > 2) return {0, i + 1};
            int modifier = modifierOf(parameters[1]);
            if (byte == '~') return {tildeKey(parameters[0], modifier), i + 1};
            if (byte == 'M' && count == 0) {
                // an X10 mouse report: three more bytes
                if (bytes.size() < i + 4) return {0, complete ? bytes.size() : 0};
                return {0, i + 4};
            }
            return {letterKey(static_cast<char>(byte), modifier), i + 1};
        } else {
            return {0, i};  // broken off by a control byte or a non-ASCII byte
        }
    }
    return {0, complete ? bytes.size() : 0};
}

// ESC O x: SS3 keys (cursor keys in application mode, F1-F4, the keypad). Older VTE
// and Konsole put a modifier before the final byte: ESC O 5 A, ESC O 1;2 P.
DecodedKey ss3(std::string_view bytes, bool complete) {
    std::size_t i = 2;
    int modifier = 0;
    for (; i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'); ++i) {
        if (bytes[i] == ';') modifier = 0;
        else modifier = std::min(99, modifier * 10 + (bytes[i] - '0'));
    }
    if (i == bytes.size()) return {0, complete || i >= maxSequence ? bytes.size() : 0};
    char final = bytes[i];
    if (i >= maxSequence) return {0, i + 1};  // far too long for a key: dropped whole
    if (final == 'M') return {key_enter, i + 1};
    if (final >= 'j' && final <= 'y') return {"*+,-./0123456789"[final - 'j'], i + 1};
    if (final == 'X') return {'=', i + 1};
    if (static_cast<std::uint8_t>(final) < 0x40 || static_cast<std::uint8_t>(final) > 0x7E) return {0, i};
    return {letterKey(final, modifierOf(modifier)), i + 1};
}

// ESC and a letter or digit: its Alt key where that is bound, else Esc on its own.
DecodedKey altKey(int key, AltKeySet bound) {
    if (bound & alt_key_bit(key)) return {key, 2};
    return {key_esc, 1};
}

DecodedKey escape(std::string_view bytes, bool complete, bool terminal, AltKeySet bound) {
    if (bytes.size() < 2) return {complete ? key_esc : key_none, complete ? std::size_t{1} : 0};
    auto next = static_cast<std::uint8_t>(bytes[1]);
    if (next == 0x1b && terminal) {
        // Alt and a cursor key (PuTTY, rxvt): the key.
        if (bytes.size() < 3) return {complete ? key_esc : key_none, complete ? std::size_t{1} : 0};
        if (bytes[2] != '[' && bytes[2] != 'O') return {key_esc, 1};
        DecodedKey inner = escape(bytes.substr(1), complete, false, bound);
        if (inner.used <= 1) return {inner.used == 0 ? key_none : key_esc, inner.used};
        return {inner.key, inner.used + 1};
    }
    if (next == '[') {
        if (bytes.size() == 2 && complete) return {key_esc, 1};  // Esc, then '['
        return csi(bytes, complete);
    }
    if (next == 'O') {
        if (bytes.size() == 2) return complete ? altKey(key_alt_o, bound) : DecodedKey{0, 0};
        return ss3(bytes, complete);
    }
    if (next >= 'a' && next <= 'z') return altKey(-altLetter[next - 'a'], bound);
    if (next >= 'A' && next <= 'Z') return altKey(-altLetter[next - 'A'], bound);
    if (next >= '1' && next <= '9') return altKey(-(120 + next - '1'), bound);
    if (next == '0') return altKey(-129, bound);
    return {key_esc, 1};  // Esc, then the next key on its own
}

DecodedKey utf8(std::string_view bytes, bool complete) {
    auto lead = static_cast<std::uint8_t>(bytes[0]);
    std::size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead >= 0xF8) return {0, 1};
    char32_t c = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return {0, complete ? bytes.size() : 0};
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        if ((byte & 0xC0) != 0x80) return {0, i};
        c = (c << 6) | (byte & 0x3F);
    }
    int code = unicode_to_cp437(c);
    return {code < 0 ? 0 : code, length};
}

}  // namespace

AltKeySet alt_key_bit(int key) {
    // Letters take bits 0 to 25 in the order of the alphabet, the digits 1 to 9 and 0
    // (scan codes 120 to 129) bits 26 to 35.
    for (int letter = 0; letter < 26; ++letter)
        if (key == -altLetter[letter]) return AltKeySet{1} << letter;
    if (key <= -120 && key >= -129) return AltKeySet{1} << (26 - 120 - key);
    return 0;
}

DecodedKey decode_key(std::string_view bytes, bool complete, bool terminal, AltKeySet bound) {
    if (bytes.empty()) return {0, 0};
    auto first = static_cast<std::uint8_t>(bytes[0]);
    if (first == 0x1b) return escape(bytes, complete, terminal, bound);
    if (first < 0x20 || first == 127) return {controlKey(first), 1};
    if (first < 0x80) return {first, 1};
    return utf8(bytes, complete);
}
