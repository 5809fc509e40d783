#include "terminal_style.h"

#include <cstdlib>
#include <string_view>

#include "cp437.h"
#include "letter_case.h"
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
    return value != nullptr && same_name_ignoring_case(value, wanted);
}

std::string rgbParameters(int prefix, int colour) {
    std::uint32_t rgb = vgaPalette[colour & 15];
    return std::to_string(prefix) + ";2;" + std::to_string(rgb >> 16) + ";" +
           std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

// Terminals whose terminfo entries leave out features the terminals have.
enum class Family { other, xterm, tmux, gnuScreen };

// The family's own name, or it with a variant after '-' or '.' (xterm-256color).
bool named(std::string_view name, std::string_view family) {
    if (name == family) return true;
    return name.starts_with(family) && (name[family.size()] == '-' || name[family.size()] == '.');
}

Family familyOf(const char* term, const char* tmux) {
    std::string_view name = term == nullptr ? "" : term;
    if (named(name, "xterm")) return Family::xterm;
    if (named(name, "tmux")) return Family::tmux;
    // tmux may call itself screen (its older default); GNU screen sets no TMUX.
    if (named(name, "screen"))
        return tmux != nullptr && *tmux != '\0' ? Family::tmux : Family::gnuScreen;
    return Family::other;
}

// What every ANSI terminal has: cursor placement and moves, erases, SGR with 8 colours
// (bold for the bright ones); erases in the default colours, the cursor never hidden, no
// alternate screen, line wrap left on (so the bottom-right cell is never written).
TerminalStyle ansiTerminal() {
    TerminalStyle style;
    style.colours = ColourKind::ansi8;
    style.erases_in_colour = false;
    style.erase_characters = false;
    style.enter_alternate.clear();
    style.leave_alternate.clear();
    style.cursor_visibility = false;
    style.cursor_shape = false;
    style.wrap_mode = false;
    style.last_cell_scrolls = true;
    style.alt_sends_escape = false;
    return style;
}

}  // namespace

TerminalStyle style_of_terminal(const TerminfoEntry& entry, const char* term, const char* tmux) {
    const Family family = familyOf(term, tmux);
    if (!entry.found && family == Family::other) return ansiTerminal();
    TerminalStyle style;
    if (!entry.found) {
        // A name of those families that the database does not hold is taken at its word.
        style.erases_in_colour = family != Family::gnuScreen;
        return style;
    }
    const bool multiplexer = family == Family::tmux || family == Family::gnuScreen;
    style.cursor_addressing = entry.ansi_cursor;
    // xterm shows 16 colours whatever its entry's count; so do tmux and GNU screen.
    if (entry.colours >= 16 || (entry.colours >= 8 && family != Family::other))
        style.colours = ColourKind::ansi16;
    else if (entry.colours >= 8)
        style.colours = ColourKind::ansi8;
    else style.colours = ColourKind::none;
    // tmux erases in the current colours and has ECH, though its entry names neither.
    style.erases_in_colour =
        style.colours != ColourKind::none && (entry.back_colour_erase || family == Family::tmux);
    style.erase_characters = entry.erase_characters || family == Family::tmux;
    const bool xtermAlternate = entry.enter_alternate.find("\x1b[?1049h") != std::string::npos &&
                                entry.leave_alternate.find("\x1b[?1049l") != std::string::npos;
    if (!xtermAlternate) {
        style.enter_alternate = entry.enter_alternate;
        style.leave_alternate = entry.leave_alternate;
    }
    style.cursor_visibility = entry.cursor_visibility;
    style.cursor_shape = entry.cursor_shape || multiplexer;
    style.wrap_mode = entry.wrap_mode || multiplexer;
    style.last_cell_scrolls = style.cursor_addressing && !style.wrap_mode && !entry.eat_newline;
    style.alt_sends_escape = entry.xterm_extensions || family != Family::other;
    style.attributes = entry.reset_attributes;
    style.bold = entry.bold;
    style.blink = entry.blink;
    style.reverse = entry.reverse;
    style.underline = entry.underline;
    return style;
}

TerminalStyle style_from_environment(const char* charset, const char* colours,
                                     const char* colorterm, const char* term,
                                     const char* tmux) {
    TerminalStyle style = style_of_terminal(read_terminfo(term), term, tmux);
    if (is(charset, "cp437")) style.charset = Charset::cp437;
    else if (is(charset, "ascii")) style.charset = Charset::ascii;
    if (is(colours, "truecolor")) style.colours = ColourKind::truecolor;
    else if (is(colours, "16")) style.colours = ColourKind::ansi16;
    else if (is(colorterm, "truecolor") || is(colorterm, "24bit")) style.colours = ColourKind::truecolor;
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
    switch (terminal_style().colours) {
    case ColourKind::truecolor: return rgbParameters(38, f);
    case ColourKind::ansi16: return std::to_string((f < 8 ? 30 : 90) + ansi_colour_of_pc(f));
    case ColourKind::ansi8:
        return (f >= 8 && terminal_style().bold ? "1;" : "") + std::to_string(30 + ansi_colour_of_pc(f));
    case ColourKind::none: return {};
    }
    return {};
}

std::string background_parameters(int attribute) {
    int b = (attribute >> 4) & 7;
    switch (terminal_style().colours) {
    case ColourKind::truecolor: return rgbParameters(48, b);
    case ColourKind::ansi16:
    case ColourKind::ansi8: return std::to_string(40 + ansi_colour_of_pc(b));
    case ColourKind::none: return {};
    }
    return {};
}

std::string attribute_parameters(int attribute) {
    const TerminalStyle& style = terminal_style();
    std::string out;
    if ((attribute & 0x08) && style.bold) out += ";1";
    if ((attribute & 0x80) && style.blink) out += ";5";
    if (marked_background(attribute)) out += style.reverse ? ";7" : ";4";
    return out;
}

bool marked_background(int attribute) {
    // The PC's dark backgrounds, black and blue, are the terminal's own; any other marks
    // a bar, a field or a dialog.
    const TerminalStyle& style = terminal_style();
    return (attribute & 0x60) != 0 && (style.reverse || style.underline);
}
