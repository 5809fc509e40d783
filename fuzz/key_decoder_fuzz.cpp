// decode_key over arbitrary terminal input, consumed key by key as the keyboard does:
// a key never takes more bytes than there are, a complete read always takes at least
// one, a decision made early is the same once the bytes are known to be complete, the
// keys do not depend on how the bytes were split in arriving, and key numbers stay
// within the PC's range; with every Alt key bound or only the field editor's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "key_decoder.h"

namespace {

// The keys of data as the keyboard reads them when the bytes arrive in pieces of the
// given lengths (cycled): a key that needs more bytes waits for the next piece, and
// after the last piece the input counts as complete.
std::vector<int> keysInPieces(std::string_view data, const std::vector<std::size_t>& pieces, bool terminal,
                              AltKeySet bound) {
    std::vector<int> keys;
    std::string pending;
    std::size_t at = 0, piece = 0;
    while (at < data.size() || !pending.empty()) {
        if (at < data.size()) {
            const std::size_t n = std::min(pieces[piece++ % pieces.size()], data.size() - at);
            pending.append(data.substr(at, n));
            at += n;
        }
        const bool complete = at >= data.size();
        while (!pending.empty()) {
            const DecodedKey key = decode_key(pending, complete, terminal, bound);
            if (key.used == 0) break;
            if (key.key != 0) keys.push_back(key.key);
            pending.erase(0, key.used);
        }
    }
    return keys;
}

// Whether an ESC [ or ESC O sequence runs past the decoder's 64 bytes: such a sequence
// is no key and is dropped, but once it has arrived in pieces its tail reads as typed
// characters.
bool hasOverlongSequence(std::string_view data) {
    for (std::size_t at = data.find('\x1b'); at != std::string_view::npos; at = data.find('\x1b', at + 1)) {
        if (at + 1 >= data.size() || (data[at + 1] != '[' && data[at + 1] != 'O')) continue;
        std::size_t end = at + 2;
        while (end < data.size() && static_cast<unsigned char>(data[end]) >= 0x20 &&
               static_cast<unsigned char>(data[end]) < 0x40)
            ++end;
        if (end - at >= 63) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    // Every Alt key bound, or only Alt-C and Alt-R (by the first byte's second bit).
    const AltKeySet bound = size > 0 && (bytes[0] & 2) ? alt_key_bit(-46) | alt_key_bit(-19) : every_alt_key;
    // The same keys whether the bytes come at once or in pieces of 1 to 4 bytes.
    if (size > 0 && !hasOverlongSequence(data.substr(1))) {
        std::vector<std::size_t> pieces;
        for (int k = 0; k < 4; ++k) pieces.push_back(1 + ((bytes[0] >> (2 * k)) & 3u));
        for (bool terminal : {false, true})
            if (keysInPieces(data.substr(1), pieces, terminal, bound) !=
                keysInPieces(data.substr(1), {data.size()}, terminal, bound))
                fuzz_fail("the keys depend on how the bytes were split");
    }
    // From a pipe, or from a terminal (by the first byte's low bit).
    const bool terminal = size > 0 && (bytes[0] & 1);
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::string_view rest = data.substr(pos);
        DecodedKey key = decode_key(rest, false, terminal, bound);
        if (key.used > rest.size()) fuzz_fail("a key took more bytes than there are");
        if (key.used == 0) {
            key = decode_key(rest, true, terminal, bound);
            if (key.used == 0) fuzz_fail("a complete read took no byte");
            if (key.used > rest.size()) fuzz_fail("a complete key took more bytes than there are");
        } else if (key.key != 0) {
            // A key decided without waiting: the bytes taken alone, complete, give the
            // same key. (Bytes dropped early, such as "ESC [" cut off by the next ESC,
            // may read as Esc and "[" once nothing follows.)
            const DecodedKey alone = decode_key(rest.substr(0, key.used), true, terminal, bound);
            if (alone.key != key.key || alone.used != key.used)
                fuzz_fail("a key depends on the bytes after it");
        }
        if (key.key < -255 || key.key > 255) fuzz_fail("a key number outside the PC's range");
        pos += key.used;
    }
    return 0;
}
