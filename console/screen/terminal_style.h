// How the cells go out on the terminal at hand: the character set of its glyphs and the
// kind of colours it shows. Chosen once from the environment:
//
//   MARSHLIGHT_CHARSET  utf-8 (default), cp437 (raw code page 437 bytes), ascii
//   MARSHLIGHT_COLOURS  16 or truecolor; otherwise truecolor when COLORTERM is
//                       truecolor or 24bit, else the 16 ANSI colours
#pragma once

#include <cstdint>
#include <string>

enum class Charset { utf8, cp437, ascii };
enum class ColourKind { ansi16, truecolor };

struct TerminalStyle {
    Charset charset = Charset::utf8;
    ColourKind colours = ColourKind::ansi16;
    // Erasing fills with the current background colour (false in GNU screen, whose
    // erases take the terminal's default colours).
    bool erases_in_colour = true;
};

// The style of this run (from the environment on first use); tests may set it.
TerminalStyle& terminal_style();
TerminalStyle style_from_environment(const char* charset, const char* colours,
                                     const char* colorterm, const char* term,
                                     const char* tmux);

// Appends how the terminal shows the code page 437 glyph of a byte.
void append_glyph(std::string& out, std::uint8_t code);
// SGR parameters of an attribute's foreground (bits 0-3) and background (bits 4-6).
std::string foreground_parameters(int attribute);
std::string background_parameters(int attribute);
