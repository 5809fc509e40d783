// The bytes the renderer sends for given cells: erases, short gaps, blanks, colours,
// character sets and the notice of a small terminal.
#include <gtest/gtest.h>

#include <string>

#include "cell_screen.h"
#include "renderer.h"
#include "terminal_style.h"

namespace {

const std::string E = "\x1b";

class Renderer : public testing::Test {
protected:
    void SetUp() override {
        terminal_style() = TerminalStyle{};
        reset_screen_model();
        screen_cursor().visible = false;
        renderer_resize(screen_rows, screen_columns);
        renderer_invalidate();
        compose();
    }
    void TearDown() override { terminal_style() = TerminalStyle{}; }

    static std::string compose() {
        std::string out;
        renderer_compose(out);
        return out;
    }
    static void put(int row, int column, const std::string& text, int attribute) {
        for (char c : text) screen_cell(row, column++) = Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(attribute)};
    }
};

TEST_F(Renderer, AFullRepaintErasesInTheCommonestBackgroundAndWritesEachRowsLastCell) {
    for (int row = 1; row <= screen_rows; ++row) put(row, 1, std::string(80, ' '), 0x1F);
    put(3, 10, "Title", 0x1E);
    renderer_invalidate();
    std::string out = compose();
    EXPECT_EQ(out.rfind(E + "[0;97;44m" + E + "[H" + E + "[2J", 0), 0u) << out;
    EXPECT_NE(out.find(E + "[3;10H" + E + "[93mTitle"), std::string::npos) << out;
    EXPECT_LT(out.size(), 400u);
    EXPECT_EQ(compose(), "");
}

TEST_F(Renderer, ARunOfBlanksGoesOutAsAnEraseWhereThatIsShorter) {
    put(5, 1, std::string(60, 'x'), 0x07);
    compose();
    put(5, 1, std::string(60, ' '), 0x07);
    EXPECT_EQ(compose(), "\r" + E + "[79X");  // the row's blanks up to its last cell
    put(6, 1, "ab", 0x07);
    compose();
    put(6, 1, "  ", 0x07);
    EXPECT_EQ(compose(), "\r  ");  // two blanks: the blanks themselves
}

TEST_F(Renderer, AGapOfOneOrTwoCellsIsResentRatherThanSkipped) {
    put(2, 1, "abcdef", 0x07);
    compose();
    put(2, 1, "Xbcdef", 0x07);
    put(2, 4, "Y", 0x07);
    EXPECT_EQ(compose(), "\rXbcY");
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
    put(4, 1, "   ", 0x1A);
    EXPECT_EQ(compose(), "");
    put(4, 2, "x", 0x1A);
    EXPECT_EQ(compose(), E + "[4;2H" + E + "[92mx");
}

TEST_F(Renderer, ColoursGoOutAsTheTerminalShowsThem) {
    struct Case { ColourKind kind; int from, to; std::string sgr; };
    const Case cases[] = {
        {ColourKind::ansi16, 0x1F, 0x14, E + "[22;31m"},     // bright to normal ends bold too
        {ColourKind::ansi16, 0x14, 0x1C, E + "[91m"},
        {ColourKind::ansi16, 0x07, 0x87, E + "[5m"},
        {ColourKind::ansi16, -1, 0x6A, E + "[0;92;43m"},
        {ColourKind::truecolor, -1, 0x6A, E + "[0;38;2;85;255;85;48;2;170;85;0m"},
        {ColourKind::truecolor, 0x1F, 0x14, E + "[38;2;170;0;0m"},
    };
    for (const Case& c : cases) {
        terminal_style().colours = c.kind;
        std::string out;
        append_sgr(out, c.from, c.to);
        EXPECT_EQ(out, c.sgr) << c.from << " -> " << c.to;
    }
}

TEST_F(Renderer, GlyphsGoOutInTheChosenCharacterSet) {
    struct Case { Charset charset; std::string codes, out; };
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
    struct Case { const char *charset, *colours, *colorterm, *term, *tmux; TerminalStyle style; };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "xterm", nullptr, {Charset::utf8, ColourKind::ansi16, true}},
        {"cp437", nullptr, "truecolor", "xterm", nullptr, {Charset::cp437, ColourKind::truecolor, true}},
        {"ascii", nullptr, "24bit", "vt100", nullptr, {Charset::ascii, ColourKind::truecolor, true}},
        {"ASCII", "TrueColor", nullptr, "vt100", nullptr, {Charset::ascii, ColourKind::truecolor, true}},
        {"utf-8", "16", "truecolor", "xterm", nullptr, {Charset::utf8, ColourKind::ansi16, true}},
        {nullptr, "truecolor", nullptr, "screen", nullptr, {Charset::utf8, ColourKind::truecolor, false}},
        {nullptr, nullptr, nullptr, "screen-256color", "/tmp/tmux-0/default,1,0", {Charset::utf8, ColourKind::ansi16, true}},
    };
    for (const Case& c : cases) {
        TerminalStyle s = style_from_environment(c.charset, c.colours, c.colorterm, c.term, c.tmux);
        EXPECT_EQ(s.charset, c.style.charset) << c.term;
        EXPECT_EQ(s.colours, c.style.colours) << c.term;
        EXPECT_EQ(s.erases_in_colour, c.style.erases_in_colour) << c.term;
    }
}

TEST_F(Renderer, ASmallTerminalShowsOneLineUntilItIsLargeEnough) {
    put(1, 1, "Hello", 0x07);
    renderer_resize(20, 60);
    EXPECT_EQ(compose(), E + "[0m" + E + "[H" + E + "[2Jneeds 80x25; this terminal is 60x20" + E + "[?25l");
    EXPECT_EQ(compose(), "");
    renderer_resize(10, 20);
    EXPECT_EQ(compose(), E + "[0m" + E + "[H" + E + "[2Jneeds 80x25; this te" + E + "[?25l");
    renderer_resize(30, 100);
    std::string out = compose();
    EXPECT_NE(out.find("Hello"), std::string::npos) << out;
}

}  // namespace
