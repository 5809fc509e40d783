// Screen, keyboard and tones of the console library; with them the program's standard
// output (standard_output.h), the number texts (numbers.h) and the printable form of
// outside text (printable_text.h).
//
// Every program has one emulated PC text screen of 80 x 25 cells (a code page 437
// character and an attribute byte each). Text printed to standard output goes through
// the library's ANSI console interpreter into the same cells and cursor; the direct
// operations write the cells themselves. On a terminal the renderer draws the cells
// whenever the program is about to wait and when it ends.
//
// Rows and columns count from 1. Texts are byte strings in code page 437.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keys.h"
#include "numbers.h"
#include "printable_text.h"
#include "standard_output.h"

// Omitted parameter of the optional-argument operations (`locate` full form, `set_color`).
inline constexpr std::optional<int> omit = std::nullopt;

// ---- screen ------------------------------------------------------------------------

// Clears the whole screen with the current attribute and homes the cursor. The argument
// is ignored (callers pass -1).
void clear_screen(int ignored = -1);

// Short form: the cursor goes to (row, column).
void locate(int row, int column);
// Full form: each part may be omitted (`omit`). visible 1 shows the cursor, any other
// given value hides it; start and stop are the cursor's scan lines (its shape). A call
// with nothing given does nothing.
void locate(std::optional<int> row, std::optional<int> column, std::optional<int> visible,
            std::optional<int> start = omit, std::optional<int> stop = omit);

// Current attribute (07h at start), used only by clear_screen.
void set_color(std::optional<int> foreground, std::optional<int> background = omit);
int make_attribute(int foreground, int background);

// Direct writes into the cells; attribute -1 keeps the attributes on the screen.
// Text runs on into the next row; nothing outside the screen is written.
void write_screen(std::string_view text, int row, int column, int attribute);
void clear_area(int top, int left, int bottom, int right, int attribute);
// The block holds two bytes (character, attribute) per cell, row by row; save_area sizes it.
void save_area(int top, int left, int bottom, int right, std::vector<std::uint8_t>& block);
void restore_area(int top, int left, int bottom, int right, const std::vector<std::uint8_t>& block);

int cursor_row();
int cursor_column();

// True when standard output is a terminal, on which the screen is drawn; false when it
// goes to a file or a pipe, which then receives exactly the bytes printed.
bool output_is_terminal();

// Text with ANSI sequences, interpreted as printed text is (cursor moves, erases, colours,
// wraps), but into a grid of cells of its own, `columns` wide and at most `max_rows` tall
// (it scrolls at its last row), that starts blank in 07h and never reaches the screen or
// the terminal; the printed text's own colours and cursor stay as they were, and a bell
// rings nowhere. The block receives two bytes a cell (character, attribute), row by row
// as save_area gives them, for the rows up to the last one that is not blank in 07h;
// returns that number of rows.
int ansi_cells(std::string_view text, int columns, int max_rows, std::vector<std::uint8_t>& block);

// The terminal's alternate screen, for a program that puts back the screen it found.
// Call before the first screen operation.
void use_alternate_screen();

// ---- keyboard ----------------------------------------------------------------------

// Key numbers are named in keys.h.

// The Alt keys the program acts on (Alt and a letter or a digit: key_alt_c, ...), in
// place of those named before; none at the start. Terminals send Alt and a key as ESC
// and the key, and tmux and GNU screen hand on Esc and a key typed just after it the
// same way: ESC and a letter or digit is its Alt key only while that is bound, else Esc
// and then the letter or digit. The field editor binds its own (Alt-C, Alt-R) while it
// edits.
void bind_alt_keys(std::initializer_list<int> keys);

// While the terminal is too small for the screen and shows its notice instead, keys
// wait unread until the screen shows again; at the end of the input they are dropped.

// Does not wait: 0 when no key is waiting.
int read_key();
// Waits (sleeping) for a key and returns its number; returns 0 only when the input has
// ended (standard input closed, connection lost), after which it never blocks again.
int read_key_wait();
// Looks for a key without taking it, waiting up to wait_ms milliseconds (0: a look only)
// for one to come; the screen is drawn first when none is waiting. -1 when a key is
// waiting or the input has ended (read_key_wait then answers at once), else 0. A
// program that works between its keys looks with 0 after each small piece of work.
int key_waiting(int wait_ms);
// True once the key input has ended and every key already read has been taken.
bool input_ended();
// Does not wait: "" when no key is waiting, one character, or NUL and the scan code.
std::string inkey();

// ---- sound and time ----------------------------------------------------------------

void beep();
void sound(int frequency, int ticks);
void play_effect(int effect);
void wait_ticks(int ticks);
void sleep_seconds(int seconds);

// ---- editing -----------------------------------------------------------------------

// Overwrite-only editor at the cursor position; the text keeps its length.
void edit_in_place(std::string& text, int attribute);

// The one-line field editor on the screen cells. mode_exit is the mode on entry (1
// resume, 2 resume at the given column, else fresh start) and the exit code on return.
void edit_field(std::string& text, int& trimmed_length, int& mode_exit, int numeric_only,
                int upper_case, int leave_attribute, int edit_attribute, int row, int column);
