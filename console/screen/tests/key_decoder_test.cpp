// Input bytes to key numbers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "key_decoder.h"

namespace {

// Every key in the bytes, as the keyboard takes them once no more bytes follow.
std::vector<int> keysOf(const std::string& bytes, bool terminal = false, AltKeySet bound = every_alt_key) {
    std::vector<int> keys;
    // The view points into the caller's string and shrinks from the front, so the bytes are never
    // copied and each pass sees only what is left.
    std::string_view rest = bytes;
    while (!rest.empty()) {
        // The second argument says that no more bytes follow, so the decoder may not ask to wait.
        // A result of 0 used bytes is therefore an error here, though it is a normal answer when
        // the argument is false.
        DecodedKey d = decode_key(rest, true, terminal, bound);
        // Zero used bytes would loop for ever, and remove_prefix past the end of the view is
        // undefined, so both end the loop with a failure.
        if (d.used == 0 || d.used > rest.size()) {
            ADD_FAILURE() << "no progress";
            break;
        }
        // Key 0 means that the bytes were taken but stand for no key. The euro sign's three bytes,
        // for example, give an empty list.
        if (d.key != 0) keys.push_back(d.key);
        rest.remove_prefix(d.used);
    }
    return keys;
}

}  // namespace

TEST(KeyDecoder, TableOfByteStrings) {
    struct Case { std::string bytes; std::vector<int> keys; };
    // A hex escape in a literal takes every hex digit after it, so "\x1ba" would not be ESC and
    // 'a'. Joining the strings with + keeps the two apart.
    const std::string E = "\x1b";
    // Positive numbers are character codes and negative ones are keys without a character. Where a
    // sequence has a tail, the row also shows where it ends: ESC [ M takes the three bytes after
    // it, so of " abc" only 'c' is left as a key.
    const Case cases[] = {
        {E + "[A", {-72}}, {E + "[B", {-80}}, {E + "[C", {-77}}, {E + "[D", {-75}},
        {E + "OA", {-72}}, {E + "OB", {-80}}, {E + "OC", {-77}}, {E + "OD", {-75}},
        {E + "[H", {-71}}, {E + "OH", {-71}}, {E + "[1~", {-71}}, {E + "[7~", {-71}},
        {E + "[F", {-79}}, {E + "OF", {-79}}, {E + "[4~", {-79}}, {E + "[8~", {-79}},
        {E + "[2~", {-82}}, {E + "[3~", {-83}}, {E + "[5~", {-73}}, {E + "[6~", {-81}},
        {E + "OP", {-59}}, {E + "OQ", {-60}}, {E + "OR", {-61}}, {E + "OS", {-62}},
        {E + "[11~", {-59}}, {E + "[15~", {-63}}, {E + "[17~", {-64}}, {E + "[21~", {-68}},
        {E + "[23~", {-133}}, {E + "[24~", {-134}}, {E + "[[A", {-59}}, {E + "[[E", {-63}},
        {E + "[1;2P", {-84}}, {E + "[1;5P", {-94}}, {E + "[1;3P", {-104}}, {E + "[24;5~", {-138}},
        {E + "[1;5A", {-72}}, {E + "[3;2~", {-83}}, {E + "[Z", {-15}},
        {E, {27}}, {E + E, {27, 27}}, {E + "[", {27, '['}}, {E + "O", {-24}},
        {E + "q", {-16}}, {E + "w", {-17}}, {E + "c", {-46}}, {E + "r", {-19}},
        {E + "C", {-46}}, {E + "a", {-30}}, {E + "m", {-50}}, {E + "z", {-44}}, {E + "1", {-120}},
        {E + " ", {27, ' '}},
        {"\r", {13}}, {"\n", {13}}, {"\r\n", {13, 13}}, {"\x7f", {8}}, {"\b", {8}}, {"\t", {9}},
        {"\x03", {3}}, {"\x1a", {26}}, {std::string(1, '\0'), {-3}},
        {"A", {65}}, {"~", {126}}, {"\xc3\xa9", {130}}, {"\xe2\x94\x82", {179}}, {"\xc2\xa0", {255}},
        {"\xe2\x82\xac", {}}, {"\xff", {}}, {"\x80", {}}, {"\xc3", {}}, {"\xe2\x94", {}},
        {E + "[200~hi" + E + "[201~", {'h', 'i'}}, {E + "[M abc", {'c'}}, {E + "[<0;10;5M", {}},
        {E + "[99X", {}}, {E + "[?1;2c", {}}, {E + "OM", {13}}, {E + "Oq", {'1'}},
        {"ab" + E + "[Ac", {'a', 'b', -72, 'c'}}, {E + "[12\r", {13}},
        {E + "[" + std::string(200, '1') + "~x", {'x'}},
        // ESC O with a modifier (older VTE, Konsole), rxvt's shifted and ctrl arrows.
        {E + "O5A", {-72}}, {E + "O1;5B", {-80}}, {E + "O1;2P", {-84}}, {E + "O2Q", {-85}},
        {E + "O5Dx", {-75, 'x'}}, {E + "[a", {-72}}, {E + "[b", {-80}}, {E + "[c", {-77}},
        {E + "[d", {-75}}, {E + "Oa", {-72}}, {E + "Ob", {-80}}, {E + "Oc", {-77}}, {E + "Od", {-75}},
        {E + "O" + std::string(100, '5') + "Ax", {'x'}}, {E + "O5\r", {13}},
        // From a pipe ESC ESC [ A stays Esc and then Up.
        {E + E + "[A", {27, -72}}, {E + E + "OB", {27, -80}},
    };
    // The defaults of keysOf apply: input not from a terminal, and every Alt key bound, which is
    // why ESC q is -16 here and not 27 and 'q'.
    for (const Case& c : cases) EXPECT_EQ(keysOf(c.bytes), c.keys) << "bytes: " << testing::PrintToString(c.bytes);
}

// The same bytes give different keys by source: ESC ESC [ A is 27 and -72 in the table above, but
// -72 alone here. Without a complete cursor sequence after them, both Escs stay keys of their own.
TEST(KeyDecoder, FromATerminalEscEscAndACursorKeyIsTheKey) {
    const std::string E = "\x1b";
    struct Case { std::string bytes; std::vector<int> keys; };
    const Case cases[] = {
        {E + E + "[A", {-72}}, {E + E + "OB", {-80}}, {E + E + "[5~", {-73}}, {E + E, {27, 27}},
        {E + E + "x", {27, -45}}, {E + E + "[", {27, 27, '['}}, {E + "[A", {-72}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(c.bytes, true), c.keys) << "bytes: " << testing::PrintToString(c.bytes);
    // With more input possible, ESC ESC may still grow into a cursor key, so nothing is used yet
    // and the caller has to keep the bytes.
    EXPECT_EQ(decode_key(E + E, false, true).used, 0u);   // the rest may follow
    EXPECT_EQ(decode_key(E + E + "[", false, true).used, 0u);
}

// ESC and a letter or digit (and ESC O alone) is an Alt key only where the program binds
// it; else Esc and then the key, as tmux and GNU screen hand on an Esc typed just before
// a key. Cursor keys with Alt stay the keys.
TEST(KeyDecoder, EscAndAKeyIsAnAltKeyOnlyWhereThatIsBound) {
    const std::string E = "\x1b";
    // A set is an OR of single bits, so membership is a bit test and 0 binds nothing.
    const AltKeySet editor = alt_key_bit(-46) | alt_key_bit(-19);   // Alt-C, Alt-R
    struct Case { std::string bytes; AltKeySet bound; std::vector<int> keys; };
    // Upper and lower case share one Alt key: ESC R matches the bound -19. In ESC ESC c the first
    // Esc comes out alone as 27, then the remaining ESC c is bound and gives -46.
    const Case cases[] = {
        {E + "1", 0, {27, '1'}}, {E + "q", 0, {27, 'q'}}, {E + "Q", 0, {27, 'Q'}}, {E + "0", 0, {27, '0'}},
        {E + "O", 0, {27, 'O'}}, {E + "c", 0, {27, 'c'}}, {E + "\xc3\xa9", 0, {27, 130}},
        {E + "c", editor, {-46}}, {E + "R", editor, {-19}}, {E + "x", editor, {27, 'x'}},
        {E + "1", editor, {27, '1'}}, {E + "1", alt_key_bit(-120), {-120}}, {E + "0", alt_key_bit(-129), {-129}},
        {E + "OA", 0, {-72}}, {E + "[A", 0, {-72}}, {E + "[1;3A", 0, {-72}}, {E + "[1;3P", 0, {-104}},
        {E + E + "[A", 0, {-72}}, {E + E + "x", 0, {27, 27, 'x'}}, {E + E + "c", editor, {27, -46}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(c.bytes, true, c.bound), c.keys) << testing::PrintToString(c.bytes) << " bound " << c.bound;
    // Every letter and digit has a bit of its own.
    AltKeySet all = 0;
    for (int key : {-30, -48, -46, -32, -18, -33, -34, -35, -23, -36, -37, -38, -50, -49, -24, -25, -16,
                    -19, -31, -20, -22, -47, -17, -45, -21, -44, -120, -121, -122, -123, -124, -125,
                    -126, -127, -128, -129}) {
        EXPECT_NE(alt_key_bit(key), 0u) << key;
        // The test for overlap has to come before the OR below, or each key would collide with
        // itself. The 26 letters and 10 digits need 36 separate bits, so AltKeySet must be wider
        // than 32 bits.
        EXPECT_EQ(all & alt_key_bit(key), 0u) << key;
        all |= alt_key_bit(key);
    }
    // Keys that are neither Alt letters nor Alt digits map to 0, so adding one to a set changes
    // nothing.
    EXPECT_EQ(alt_key_bit(-72), 0u);
    EXPECT_EQ(alt_key_bit('c'), 0u);
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceOnlyWhileMoreMayCome) {
    // Each string is an unfinished start of a longer sequence or UTF-8 character. Only the flag
    // differs between the two calls: false must leave the bytes alone, true must use at least one.
    for (std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1bO1;", "\xc3", "\xe2\x94"}) {
        EXPECT_EQ(decode_key(bytes, false).used, 0u) << testing::PrintToString(bytes);
        EXPECT_GT(decode_key(bytes, true).used, 0u) << testing::PrintToString(bytes);
    }
}

TEST(KeyDecoder, GarbageAlwaysMakesProgress) {
    // The fixed seed gives the same byte strings on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        int length = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            int pick = static_cast<int>(random() % 6);
            // About a third of the bytes are ESC or '[', because evenly random bytes would seldom
            // start an escape sequence.
            bytes += pick == 0 ? '\x1b' : pick == 1 ? '[' : static_cast<char>(random() % 256);
        }
        std::string_view rest = bytes;
        while (!rest.empty()) {
            // Even rounds decode as from a terminal and odd ones as from a pipe, so both paths get
            // the garbage.
            DecodedKey d = decode_key(rest, true, round % 2 == 0);
            // These are ASSERTs because the loop cannot go on after a failure: 0 would never end
            // it, and too large a count would break remove_prefix below.
            ASSERT_GT(d.used, 0u);
            ASSERT_LE(d.used, rest.size());
            ASSERT_GE(d.key, -255);
            ASSERT_LE(d.key, 255);
            rest.remove_prefix(d.used);
        }
    }
}
