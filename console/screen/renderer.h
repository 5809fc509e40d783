// Draws the screen cells onto a terminal by differences: only the cells that look
// different since the last draw, in as few bytes as it can (erases for runs of blanks,
// a short gap re-sent rather than skipped), glyphs and colours as the terminal style
// says (16 ANSI colours with bright foregrounds as 90-97, 8 with bold for them, the VGA
// palette in 24-bit colour, or the terminal's attributes; blink as 5), then the cursor:
// shown or hidden, underline for overwrite and block for insert, as far as the terminal
// has each. A terminal that cannot place its cursor gets the whole screen, row by row.
//
// A terminal smaller than 80 x 25 shows one line instead, "needs 80x25; this terminal
// is 60x20", until it is large enough again.
#pragma once

#include <string>

// The SGR sequence that takes a terminal's colours from attribute `from` (-1 unknown)
// to `to`, as short as it can be; "" when nothing changes.
void append_sgr(std::string& out, int from, int to);
// Colours of the terminal's ordinary flow: 07h is the terminal's own default colours,
// every other attribute is set in full from that default.
std::string flow_sgr(int attribute);

void renderer_resize(int rows, int columns);
// The terminal is smaller than the screen: it shows the notice.
bool renderer_too_small();
// The next compose repaints the whole screen (after a resize, a child process, a stop).
void renderer_invalidate();
// The bytes that bring the terminal from what it shows to the cells and cursor.
void renderer_compose(std::string& out);
// The terminal row on which a screen row is drawn (held inside the terminal).
int renderer_terminal_row(int row);
