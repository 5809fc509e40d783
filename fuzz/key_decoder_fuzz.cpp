// decode_key over arbitrary terminal input, consumed key by key as the keyboard does:
// a key never takes more bytes than there are, a complete read always takes at least
// one, a decision made early is the same once the bytes are known to be complete, and
// key numbers stay within the PC's range.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::string_view rest = data.substr(pos);
        DecodedKey key = decode_key(rest, false);
        if (key.used > rest.size()) fuzz_fail("a key took more bytes than there are");
        if (key.used == 0) {
            key = decode_key(rest, true);
            if (key.used == 0) fuzz_fail("a complete read took no byte");
            if (key.used > rest.size()) fuzz_fail("a complete key took more bytes than there are");
        } else if (key.key != 0) {
            // A key decided without waiting: the bytes taken alone, complete, give the
            // same key. (Bytes dropped early, such as "ESC [" cut off by the next ESC,
            // may read as Esc and "[" once nothing follows.)
            const DecodedKey alone = decode_key(rest.substr(0, key.used), true);
            if (alone.key != key.key || alone.used != key.used)
                fuzz_fail("a key depends on the bytes after it");
        }
        if (key.key < -255 || key.key > 255) fuzz_fail("a key number outside the PC's range");
        pos += key.used;
    }
    return 0;
}
