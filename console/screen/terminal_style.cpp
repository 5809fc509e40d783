#include "terminal_style.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "cp437.h"
#include "pc_colours.h"

namespace {

// The VGA text palette, PC colour order.
constexpr std::uint32_t vgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Printable stand-ins for the glyphs of the control codes 0-31, and for 127.
constexpr char controlStandIn[33] = " oo****.#o#oodd*><|!PS_|^v><L-^v";
constexpr char deleteStandIn = '^';

char asciiStandIn(std::uint8_t code) {
    if (code < 32) return controlStandIn[code];
    if (code < 127) return static_cast<char>(code);
    if (code == 127) return deleteStandIn;
    if (code >= 176 && code <= 178) return '#';            // shades
    if (code >= 219 && code <= 223) return '#';            // blocks
    if (code == 254) return '#';                           // small block
    if (code == 179 || code == 186) return '|';
    if (code == 196 || code == 205) return '-';
    if (code >= 180 && code <= 218) return '+';            // corners and crossings
    if (code == 255) return ' ';                           // no-break space
    return '?';
}

// Code page 437 has closer stand-ins for a few of them.
std::uint8_t rawStandIn(std::uint8_t code) {
    switch (code) {
    case 7: return 0xF9;             // bullet: small dot
    case 8: case 10: return 0xDB;    // inverse bullet and circle: full block
    case 22: return 0xDC;            // bar: lower half block
    default: return static_cast<std::uint8_t>(asciiStandIn(code));
    }
}

// The value without regard to case.
bool is(const char* value, std::string_view wanted) {
    if (value == nullptr || std::string_view(value).size() != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != wanted[i]) return false;
    return true;
}

std::string rgbParameters(int prefix, int colour) {
    std::uint32_t rgb = vgaPalette[colour & 15];
    return std::to_string(prefix) + ";2;" + std::to_string(rgb >> 16) + ";" +
           std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

}  // namespace

TerminalStyle style_from_environment(const char* charset, const char* colours,
                                     const char* colorterm, const char* term,
                                     const char* tmux) {
    TerminalStyle style;
    if (is(charset, "cp437")) style.charset = Charset::cp437;
    else if (is(charset, "ascii")) style.charset = Charset::ascii;
    if (is(colours, "truecolor")) style.colours = ColourKind::truecolor;
    else if (!is(colours, "16") && (is(colorterm, "truecolor") || is(colorterm, "24bit")))
        style.colours = ColourKind::truecolor;
    bool gnuScreen = term != nullptr && std::string_view(term).starts_with("screen") &&
                     (tmux == nullptr || *tmux == '\0');
    style.erases_in_colour = !gnuScreen;
    return style;
}

TerminalStyle& terminal_style() {
    static TerminalStyle style =
        style_from_environment(std::getenv("MARSHLIGHT_CHARSET"), std::getenv("MARSHLIGHT_COLOURS"),
                               std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("TMUX"));
    return style;
}

void append_glyph(std::string& out, std::uint8_t code) {
    switch (terminal_style().charset) {
    case Charset::utf8:
        append_cp437_utf8(out, code);
        return;
    case Charset::cp437:
        out += static_cast<char>(code >= 32 && code != 127 ? code : rawStandIn(code));
        return;
    case Charset::ascii:
        out += asciiStandIn(code);
        return;
    }
}

std::string foreground_parameters(int attribute) {
    int f = attribute & 0x0F;
    if (terminal_style().colours == ColourKind::truecolor) return rgbParameters(38, f);
    return std::to_string((f < 8 ? 30 : 90) + ansi_colour_of_pc(f));
}

std::string background_parameters(int attribute) {
    int b = (attribute >> 4) & 7;
    if (terminal_style().colours == ColourKind::truecolor) return rgbParameters(48, b);
    return std::to_string(40 + ansi_colour_of_pc(b));
}
