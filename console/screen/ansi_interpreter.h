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

#include <cstdint>
#include <string_view>

// What printed text does besides changing the cells, reported step by step so that the
// terminal can repeat it in its ordinary flow (line-wise output, before any full-screen
// takeover): a glyph, a control, a relative move, a line erase, a cursor save.
struct FlowStep {
    enum Kind : std::uint8_t {
        glyph, carriage_return, line_feed, backspace, up, down, right, left, erase_line,
        save_cursor, restore_cursor,
    };
    Kind kind = glyph;
    int value = 0;           // glyph: its character; a move: cells moved; erase_line: mode
    int attribute = 0x07;    // glyph, erase_line: the colours
    bool at_margin = false;  // the cursor stood just past the last column (a glyph wraps)
};

// The receiver of those reports; the terminal fills one in. Members may be null.
struct AnsiSink {
    void (*flow)(const FlowStep& step) = nullptr;
    void (*bell)() = nullptr;
    // A sequence placed the cursor absolutely or erased the display: the text takes the
    // screen over.
    void (*take_over)() = nullptr;
};

// Changes only the cells and the cursor; everything else the bytes do (a bell, the text
// for the ordinary flow, a takeover) goes to the sink.
void ansi_write(std::string_view bytes, const AnsiSink* sink = nullptr);

// The attribute that printed text takes now (from the colour sequences).
int ansi_attribute();

// Back to the state at start (no sequence half read, colours 07h, nothing saved).
void ansi_reset();
