// The ANSI console driver: standard-output bytes into the screen cells and cursor.
//
// Known: ESC[r;cH / ESC[rH / ESC[H (and f), cursor up/down/forward/back (A B C D),
// erase ESC[J (0, 1, 2; 2 also homes) and ESC[K (0, 1, 2), colours ESC[...m (0, 1, 5,
// 7, 8, 22, 25, 27, 28, 30-37, 39, 40-47, 49), save and restore ESC[s ESC[u; CR, LF,
// BS, TAB (blanks to the next stop of 8), BEL. Other control codes show as their
// glyphs. Unknown sequences and key reassignments are consumed and dropped; the state
// held for a sequence is bounded, so cut-off or huge sequences cannot grow it. Text
// wraps after column 80 and scrolls at row 25. The colour state lasts between calls.
#pragma once

#include <string>
#include <string_view>

// The same text composed for a terminal's ordinary flow (line-wise output that is not
// a full-screen takeover): glyphs as UTF-8, colours as SGR, moves kept relative. A
// sequence that places the cursor absolutely or erases the display sets full_screen;
// from there on nothing more is composed.
struct FlowText {
    std::string bytes;
    bool full_screen = false;
};

void ansi_write(std::string_view bytes, FlowText* flow = nullptr);

// The attribute that printed text takes now (from the colour sequences).
int ansi_attribute();

// Back to the state at start (no sequence half read, colours 07h, nothing saved).
void ansi_reset();
