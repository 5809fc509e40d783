// A terminal's entry in the terminfo database (through ncurses' libtinfo): the features
// of it that the renderer and the terminal modes use, as plain facts.
#pragma once

#include <string>

struct TerminfoEntry {
    bool found = false;             // the database knows the terminal
    bool ansi_cursor = false;       // cup, in the ANSI form ESC [ row ; column H
    bool erase_characters = false;  // ech
    bool back_colour_erase = false; // bce: erases fill with the current background
    int colours = 0;                // colors with setaf and setab; 0 none
    std::string enter_alternate;    // smcup, rmcup ("" none), without padding
    std::string leave_alternate;
    bool cursor_visibility = false; // civis and cnorm
    bool cursor_shape = false;      // Ss (DECSCUSR)
    bool wrap_mode = false;         // smam and rmam
    bool eat_newline = false;       // xenl (or no am): writing the last column does not
                                    // move the cursor on, nor scroll at the bottom
    bool xterm_extensions = false;  // XT
    bool reset_attributes = false;  // sgr0
    bool bold = false, reverse = false, underline = false, blink = false;
};

// The entry of the terminal named (TERM); found is false for a name the database does
// not hold, and for none.
TerminfoEntry read_terminfo(const char* name);
