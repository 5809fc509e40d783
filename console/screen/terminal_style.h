// How the cells go out on the terminal at hand: the character set of its glyphs, the
// kind of colours it shows and the features it has. Chosen once, from the environment
// and the terminal's terminfo entry (TERM):
//
//   MARSHLIGHT_CHARSET  utf-8 (default), cp437 (raw code page 437 bytes), ascii
//   MARSHLIGHT_COLOURS  16 or truecolor; otherwise truecolor when COLORTERM is
//                       truecolor or 24bit, else what the entry says: the 16 ANSI
//                       colours, 8 of them with bold for the bright ones, or none
//
// The sequences sent are the ANSI (ECMA-48, VT100 and xterm) ones; the entry says which
// of them the terminal has. The entries of xterm, tmux and GNU screen leave out features
// their terminals have, which are added by the name's family (docs/console.md). An
// unknown or missing TERM gets what every ANSI terminal has.
#pragma once

#include <cstdint>
#include <string>

#include "terminfo.h"

enum class Charset { utf8, cp437, ascii };
// ansi16: bright foregrounds as SGR 90-97; ansi8: as bold and 30-37; none: no colours,
// the attributes the terminal has instead (bold, blink, reverse or underline).
enum class ColourKind { ansi16, truecolor, ansi8, none };

// Each feature is the terminal's own; the defaults are a terminal that has them all.
struct TerminalStyle {
    Charset charset = Charset::utf8;
    ColourKind colours = ColourKind::ansi16;
    // Erasing fills with the current background colour (false in GNU screen, whose
    // erases take the terminal's default colours).
    bool erases_in_colour = true;
    bool erase_characters = true;     // ECH
    bool cursor_addressing = true;    // ANSI cursor placement and moves; else the screen
                                      // goes out row under row
    std::string enter_alternate = "\x1b[?1049h";  // the alternate screen; "" none
    std::string leave_alternate = "\x1b[?1049l";
    bool cursor_visibility = true;    // ?25l, ?25h
    bool cursor_shape = true;         // DECSCUSR
    bool wrap_mode = true;            // ?7l, ?7h
    bool last_cell_scrolls = false;   // writing the bottom-right cell scrolls the screen
    bool alt_sends_escape = true;     // xterm-like: asked to send Alt as ESC (?1036)
    bool attributes = true;           // SGR at all (SGR 0)
    bool bold = true, blink = true, reverse = true, underline = true;
};

// The style of this run (from the environment on first use); tests may set it.
TerminalStyle& terminal_style();
TerminalStyle style_from_environment(const char* charset, const char* colours,
                                     const char* colorterm, const char* term,
                                     const char* tmux);
// The features of a terminal by its entry and its name (TERM; TMUX set inside tmux).
TerminalStyle style_of_terminal(const TerminfoEntry& entry, const char* term, const char* tmux);

// Appends how the terminal shows the code page 437 glyph of a byte.
void append_glyph(std::string& out, std::uint8_t code);
// SGR parameters of an attribute's foreground (bits 0-3) and background (bits 4-6); ""
// without colours.
std::string foreground_parameters(int attribute);
std::string background_parameters(int attribute);
// Without colours: the SGR parameters after 0 that show an attribute by the terminal's
// attributes, each with its leading ';' ("" for the terminal's plain look).
std::string attribute_parameters(int attribute);
// Without colours: whether the attribute's background shows (in reverse video, or
// underlined where the terminal has no reverse).
bool marked_background(int attribute);
