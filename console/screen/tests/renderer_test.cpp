// The bytes the renderer sends for given cells: erases, short gaps, blanks, colours,
// character sets and the notice of a small terminal.
#include <gtest/gtest.h>

#include <string>

#include "cell_screen.h"
#include "renderer.h"
#include "terminal_style.h"

namespace {

// Kept as a string to be joined with +, since a hex escape swallows following hex digits: "\x1b7"
// would be read as one number and not as ESC and '7'.
const std::string E = "\x1b";

// The style, the cell model and the renderer's record of what the terminal shows are global and
// outlive a test. Each test therefore starts from a default style and a blank screen that has
// already been sent, so its first compose() returns only what the test itself changed.
class Renderer : public testing::Test {
protected:
    void SetUp() override {
        terminal_style() = TerminalStyle{};
        reset_screen_model();
        // A visible cursor would add its own sequences to the output, and the tests that compare
        // whole strings would fail.
        screen_cursor().visible = false;
        renderer_resize(screen_rows, screen_columns);
        renderer_invalidate();
        // The bytes of this first full paint are dropped on purpose. Without the call they would
        // turn up in the first compose() of the test.
        compose();
    }
    // Tests change the global style in place, so the default is put back for tests that do not use
    // this fixture.
    void TearDown() override { terminal_style() = TerminalStyle{}; }

    // Returns the bytes needed since the call before, and by that moves the renderer on: a second
    // call without a change gives an empty string. Tests rely on this to set up a "before" state
    // and then look at the difference.
    static std::string compose() {
        std::string out;
        renderer_compose(out);
        return out;
    }
    // Writes straight into the model, without clipping or wrapping, so the text has to fit in its
    // row. Each byte is a screen code, not UTF-8, and the cursor stays where it is.
    static void put(int row, int column, const std::string& text, int attribute) {
        for (char c : text) screen_cell(row, column++) = Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(attribute)};
    }
};

TEST_F(Renderer, AFullRepaintErasesInTheCommonestBackgroundAndWritesEachRowsLastCell) {
    // In an attribute the low four bits are the foreground and the next three the background, so
    // 0x1F is bright white (15) on blue (1).
    for (int row = 1; row <= screen_rows; ++row) put(row, 1, std::string(80, ' '), 0x1F);
    put(3, 10, "Title", 0x1E);
    renderer_invalidate();
    std::string out = compose();
    // rfind with position 0 can match only at the start, which makes this a "starts with" test.
    // The colours come before the erase so that ESC [ 2 J fills the screen with blue.
    EXPECT_EQ(out.rfind(E + "[0;97;44m" + E + "[H" + E + "[2J", 0), 0u) << out;
    // Only the foreground is sent for the title: 0x1E has the same blue background that the erase
    // left in force.
    EXPECT_NE(out.find(E + "[3;10H" + E + "[93mTitle"), std::string::npos) << out;
    // The screen has 2000 cells, so so small an output is possible only if the erase stands in for
    // the blanks.
    EXPECT_LT(out.size(), 400u);
    EXPECT_EQ(compose(), "");
}

TEST_F(Renderer, ARunOfBlanksGoesOutAsAnEraseWhereThatIsShorter) {
    put(5, 1, std::string(60, 'x'), 0x07);
    compose();
    // Only 60 cells change, yet the erase covers 79: cells 61 to 79 are blank already, and "[79X"
    // is no longer than "[60X".
    put(5, 1, std::string(60, ' '), 0x07);
    EXPECT_EQ(compose(), "\r" + E + "[79X");  // the row's blanks up to its last cell
    put(6, 1, "ab", 0x07);
    compose();
    // Two blanks cost two bytes, while ESC [ 2 X would cost four.
    put(6, 1, "  ", 0x07);
    EXPECT_EQ(compose(), "\r  ");  // two blanks: the blanks themselves
}

TEST_F(Renderer, AGapOfOneOrTwoCellsIsResentRatherThanSkipped) {
    put(2, 1, "abcdef", 0x07);
    compose();
    // The cells between the two changes, "bc", take two bytes, and a move over them, ESC [ 2 C,
    // would take four.
    put(2, 1, "Xbcdef", 0x07);
    put(2, 4, "Y", 0x07);
    EXPECT_EQ(compose(), "\rXbcY");
    // This also turns the Y in column 4 back into 'd', so the row has three changed cells and the
    // gaps between them are two cells and one cell wide.
    put(2, 1, "Zbcdef", 0x07);
    put(2, 6, "W", 0x07);
    EXPECT_EQ(compose(), "\rZbcdeW");
    put(2, 1, "Abcdef", 0x07);
    put(2, 6, "V", 0x07);
    EXPECT_EQ(compose(), "\rA" + E + "[4CV");  // four cells: the move is shorter
}

TEST_F(Renderer, ABlankWhoseOnlyChangeIsItsForegroundIsNotSent) {
    put(4, 1, "   ", 0x1F);
    compose();
    // Both attributes have background 1, and a blank shows nothing but its background, so the
    // screen looks the same.
    put(4, 1, "   ", 0x1A);
    EXPECT_EQ(compose(), "");
    put(4, 2, "x", 0x1A);
    // Column 1 is still not sent. The background is missing from the sequence because the terminal
    // is still set to blue from the first compose().
    EXPECT_EQ(compose(), E + "[4;2H" + E + "[92mx");
}

TEST_F(Renderer, ColoursGoOutAsTheTerminalShowsThem) {
    // The "from" value is the attribute the terminal has now. With -1 it is unknown, so the
    // sequence starts with a reset (0) and names everything.
    struct Case { ColourKind kind; int from, to; std::string sgr; };
    // Attributes and ANSI number the colours differently: blue is 1 and red 4 in an attribute, but
    // 4 and 1 in ANSI. So 0x14 becomes 31 on 44, and 0x6A, bright green on brown, becomes 92 on
    // 43. Bit 0x80 is blinking, so 0x07 to 0x87 sends only a 5.
    const Case cases[] = {
        {ColourKind::ansi16, 0x1F, 0x14, E + "[22;31m"},     // bright to normal ends bold too
        {ColourKind::ansi16, 0x14, 0x1C, E + "[91m"},
        {ColourKind::ansi16, 0x07, 0x87, E + "[5m"},
        {ColourKind::ansi16, -1, 0x6A, E + "[0;92;43m"},
        {ColourKind::truecolor, -1, 0x6A, E + "[0;38;2;85;255;85;48;2;170;85;0m"},
        {ColourKind::truecolor, 0x1F, 0x14, E + "[38;2;170;0;0m"},
        // 8 colours: the bright ones are bold.
        {ColourKind::ansi8, -1, 0x1F, E + "[0;1;37;44m"},
        {ColourKind::ansi8, 0x1F, 0x14, E + "[22;31m"},
        {ColourKind::ansi8, 0x14, 0x1C, E + "[1m"},
        {ColourKind::ansi8, 0x1E, 0x1C, E + "[31m"},
        {ColourKind::ansi8, 0x07, 0x87, E + "[5m"},
        // No colours: bold for bright, reverse for a background other than black or blue,
        // set in full; a change that looks the same sends nothing.
        {ColourKind::none, -1, 0x1F, E + "[0;1m"},
        {ColourKind::none, 0x1F, 0x17, E + "[0m"},
        {ColourKind::none, 0x07, 0x70, E + "[0;7m"},
        {ColourKind::none, 0x70, 0x4F, E + "[0;1;7m"},
        {ColourKind::none, 0x1F, 0x0F, ""},
        {ColourKind::none, 0x07, 0x87, E + "[0;5m"},
    };
    for (const Case& c : cases) {
        terminal_style().colours = c.kind;
        // A fresh string for each case, since append_sgr adds to what is there.
        std::string out;
        append_sgr(out, c.from, c.to);
        EXPECT_EQ(out, c.sgr) << c.from << " -> " << c.to;
    }
}

TEST_F(Renderer, WithoutColoursOrAttributesTheTerminalsOwnAreUsed) {
    // A reference to the global style, so the changes below take effect in append_sgr and flow_sgr
    // at once.
    TerminalStyle& style = terminal_style();
    style.colours = ColourKind::none;
    style.reverse = false;   // underlined instead
    std::string out;
    // Foreground 15 is bright and gives the bold. Background 4 is neither black nor blue, so it
    // has to show, and underline (4) takes the place of reverse (7).
    append_sgr(out, -1, 0x4F);
    EXPECT_EQ(out, E + "[0;1;4m");
    EXPECT_EQ(flow_sgr(0x70), E + "[0;4m");
    style.attributes = false;  // dumb: no SGR at all
    out.clear();
    append_sgr(out, -1, 0x4F);
    EXPECT_EQ(out, "");
    EXPECT_EQ(flow_sgr(0x1F), "");
}

// Without ECH, cursor shape and visibility the renderer sends blanks and leaves the cursor
// as it is; where line wrap stays on and writing the last column moves on, the bottom-right
// cell is never written.
TEST_F(Renderer, OnlyWhatTheTerminalHasIsSent) {
    TerminalStyle& style = terminal_style();
    style.erase_characters = false;
    style.cursor_shape = false;
    style.cursor_visibility = false;
    style.last_cell_scrolls = true;
    put(5, 1, std::string(60, 'x'), 0x07);
    // Puts Y in column 79 and Z in column 80 of row 25. Writing Z could scroll the whole screen,
    // so only Y may appear in the output.
    put(25, 79, "YZ", 0x07);
    // The cursor is shown here and hidden further down, so that neither change may send a ?25
    // sequence.
    screen_cursor().visible = true;
    std::string out = compose();
    EXPECT_NE(out.find("Y"), std::string::npos) << out;
    EXPECT_EQ(out.find("Z"), std::string::npos) << out;
    EXPECT_EQ(out.find(" q"), std::string::npos) << out;
    EXPECT_EQ(out.find("?25"), std::string::npos) << out;
    // The same change gives an erase of 79 cells when the terminal has ECH.
    put(5, 1, std::string(60, ' '), 0x07);
    EXPECT_EQ(compose().find(E + "[79X"), std::string::npos);
    screen_cursor().visible = false;
    EXPECT_EQ(compose().find("?25"), std::string::npos);
}

// A terminal that cannot place its cursor (dumb) gets the screen row under row, glyphs
// alone, again at every draw that changes it.
TEST_F(Renderer, ATerminalWithoutCursorAddressingGetsTheRowsOneUnderAnother) {
    TerminalStyle& style = terminal_style();
    style.cursor_addressing = false;
    style.colours = ColourKind::none;
    style.attributes = false;
    put(1, 1, "Title", 0x1F);
    put(3, 5, "x\xb3", 0x4F);
    renderer_invalidate();
    // Each row begins with a line break and ends at its last glyph. Blanks before a glyph are
    // kept, such as the four before column 5, and an empty row is a line break alone.
    std::string rows = "\r\nTitle\r\n\r\n    x\xe2\x94\x82";
    for (int row = 4; row <= screen_rows; ++row) rows += "\r\n";
    EXPECT_EQ(compose(), rows);
    EXPECT_EQ(compose(), "");
    put(1, 1, "T", 0x1E);   // looks different: all again
    EXPECT_EQ(compose(), rows);
    // The call takes rows first, but the notice gives columns first, so 20 and 60 read as 60x20.
    renderer_resize(20, 60);
    EXPECT_EQ(compose(), "\r\nneeds 80x25; this terminal is 60x20");
}

TEST_F(Renderer, GlyphsGoOutInTheChosenCharacterSet) {
    struct Case { Charset charset; std::string codes, out; };
    // Code 0xB3, a vertical line, is three bytes in UTF-8, itself in CP437 and '|' in ASCII. Codes
    // below 32 and 127 are replaced in CP437 too, because a terminal would act on them as control
    // characters: 7 would ring the bell.
    const Case cases[] = {
        {Charset::utf8, "A\xb3\x18", "A\xe2\x94\x82\xe2\x86\x91"},
        {Charset::cp437, "A\xb3\xdb\x82\x18\x19\x07\x7f", "A\xb3\xdb\x82^v\xf9^"},
        {Charset::ascii, "A\xb3\xc4\xda\xdb\xb1\x82\x18\x1a\xff", "A|-+##?^> "},
    };
    for (const Case& c : cases) {
        terminal_style().charset = c.charset;
        std::string out;
        for (char code : c.codes) append_glyph(out, static_cast<std::uint8_t>(code));
        EXPECT_EQ(out, c.out) << static_cast<int>(c.charset);
    }
}

TEST(TerminalStyle, ChosenFromTheEnvironment) {
    // A null pointer stands for a variable that is not set.
    struct Case { const char *charset, *colours, *colorterm, *term, *tmux; TerminalStyle style; };
    // An explicit choice of colours wins over COLORTERM: "16" with "truecolor" gives 16 colours.
    // Names are matched without regard to case. TERM "screen" erases in colour only when TMUX is
    // set too.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "xterm", nullptr, {Charset::utf8, ColourKind::ansi16, true}},
        {"cp437", nullptr, "truecolor", "xterm", nullptr, {Charset::cp437, ColourKind::truecolor, true}},
        // vt100's erases take the default colours (its entry has no bce): blanks are sent.
        {"ascii", nullptr, "24bit", "vt100", nullptr, {Charset::ascii, ColourKind::truecolor, false}},
        {"ASCII", "TrueColor", nullptr, "vt100", nullptr, {Charset::ascii, ColourKind::truecolor, false}},
        {"utf-8", "16", "truecolor", "xterm", nullptr, {Charset::utf8, ColourKind::ansi16, true}},
        {nullptr, "truecolor", nullptr, "screen", nullptr, {Charset::utf8, ColourKind::truecolor, false}},
        {nullptr, nullptr, nullptr, "screen-256color", "/tmp/tmux-0/default,1,0", {Charset::utf8, ColourKind::ansi16, true}},
    };
    // Only the three fields named in the table are compared; the others have a test of their own
    // below.
    for (const Case& c : cases) {
        TerminalStyle s = style_from_environment(c.charset, c.colours, c.colorterm, c.term, c.tmux);
        EXPECT_EQ(s.charset, c.style.charset) << c.term;
        EXPECT_EQ(s.colours, c.style.colours) << c.term;
        EXPECT_EQ(s.erases_in_colour, c.style.erases_in_colour) << c.term;
    }
}

// Each terminal by its terminfo entry, and the families whose entries leave out what
// their terminals have: xterm (16 colours), tmux (ECH, erases in colour, line wrap) and
// GNU screen (line wrap); an unknown or missing TERM gets what every ANSI terminal has.
TEST(TerminalStyle, ChosenByTheTerminalsOwnFeatures) {
    struct Case {
        const char *term, *tmux;
        ColourKind colours;
        bool bce, ech, addressing, alternate, visibility, shape, wrap, lastCellScrolls, altKeys, attributes;
    };
    const ColourKind c16 = ColourKind::ansi16, c8 = ColourKind::ansi8, none = ColourKind::none;
    // The two rows for "screen" differ only in TMUX, which turns on erasing in colour and ECH. An
    // unknown name and a missing TERM share one result, while an unknown name that starts with
    // "xterm" gets that of xterm.
    const Case cases[] = {
        {"xterm", nullptr, c16, true, true, true, true, true, true, true, false, true, true},
        {"xterm-256color", nullptr, c16, true, true, true, true, true, true, true, false, true, true},
        {"tmux", nullptr, c16, true, true, true, true, true, true, true, false, true, true},
        {"tmux-256color", nullptr, c16, true, true, true, true, true, true, true, false, true, true},
        {"screen", "/tmp/tmux-0/default,1,0", c16, true, true, true, true, true, true, true, false, true, true},
        {"screen", nullptr, c16, false, false, true, true, true, true, true, false, true, true},
        {"screen-256color", nullptr, c16, false, false, true, true, true, true, true, false, true, true},
        {"linux", nullptr, c8, true, true, true, false, true, false, true, false, false, true},
        {"vt100", nullptr, none, false, false, true, false, false, false, true, false, false, true},
        {"vt220", nullptr, none, false, true, true, false, true, false, true, false, false, true},
        {"ansi", nullptr, c8, false, true, true, false, false, false, false, true, false, true},
        {"rxvt", nullptr, c8, true, false, true, true, true, false, false, false, false, true},
        {"dumb", nullptr, none, false, false, false, false, false, false, false, false, false, false},
        {"vt52", nullptr, none, false, false, false, false, false, false, false, false, false, false},
        {"no-such-terminal", nullptr, c8, false, false, true, false, false, false, false, true, false, true},
        {nullptr, nullptr, c8, false, false, true, false, false, false, false, true, false, true},
        {"xterm-kitty-unknown", nullptr, c16, true, true, true, true, true, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        // A std::string cannot be made from a null pointer, so the row without a TERM gets a name
        // for its messages.
        const std::string name = c.term ? c.term : "(none)";
        // The three explicit settings stay unset, so TERM and TMUX alone decide.
        TerminalStyle s = style_from_environment(nullptr, nullptr, nullptr, c.term, c.tmux);
        EXPECT_EQ(s.colours, c.colours) << name;
        EXPECT_EQ(s.erases_in_colour, c.bce) << name;
        EXPECT_EQ(s.erase_characters, c.ech) << name;
        EXPECT_EQ(s.cursor_addressing, c.addressing) << name;
        // The style has no flag for the alternate screen: an empty enter string means there is
        // none.
        EXPECT_EQ(!s.enter_alternate.empty(), c.alternate) << name;
        EXPECT_EQ(s.cursor_visibility, c.visibility) << name;
        EXPECT_EQ(s.cursor_shape, c.shape) << name;
        EXPECT_EQ(s.wrap_mode, c.wrap) << name;
        EXPECT_EQ(s.last_cell_scrolls, c.lastCellScrolls) << name;
        EXPECT_EQ(s.alt_sends_escape, c.altKeys) << name;
        EXPECT_EQ(s.attributes, c.attributes) << name;
    }
    // xterm's alternate screen as always; rxvt's own one as its entry gives it.
    EXPECT_EQ(style_from_environment(nullptr, nullptr, nullptr, "xterm", nullptr).enter_alternate, E + "[?1049h");
    TerminalStyle rxvt = style_from_environment(nullptr, nullptr, nullptr, "rxvt", nullptr);
    // ESC 7 saves the cursor before the switch and ESC 8 restores it after the way back. Leaving
    // also clears the alternate screen first, while it is still the one shown.
    EXPECT_EQ(rxvt.enter_alternate, E + "7" + E + "[?47h");
    EXPECT_EQ(rxvt.leave_alternate, E + "[2J" + E + "[?47l" + E + "8");
    // The environment still chooses the colours over the entry.
    EXPECT_EQ(style_from_environment(nullptr, "16", nullptr, "vt100", nullptr).colours, c16);
    EXPECT_EQ(style_from_environment(nullptr, nullptr, "truecolor", "linux", nullptr).colours, ColourKind::truecolor);
}

TEST_F(Renderer, ASmallTerminalShowsOneLineUntilItIsLargeEnough) {
    put(1, 1, "Hello", 0x07);
    renderer_resize(20, 60);
    EXPECT_EQ(compose(), E + "[0m" + E + "[H" + E + "[2Jneeds 80x25; this terminal is 60x20" + E + "[?25l");
    EXPECT_EQ(compose(), "");
    // The notice is cut at the terminal's width, here after 20 characters, so that it cannot wrap.
    renderer_resize(10, 20);
    EXPECT_EQ(compose(), E + "[0m" + E + "[H" + E + "[2Jneeds 80x25; this te" + E + "[?25l");
    renderer_resize(30, 100);
    // The cells stayed in the model while only the notice was shown, so the text comes back
    // without being written again.
    std::string out = compose();
    EXPECT_NE(out.find("Hello"), std::string::npos) << out;
}

}  // namespace
