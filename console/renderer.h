// Draws the screen cells onto a terminal by differences: only the cells that changed
// since the last draw, glyphs as UTF-8, attributes as 16-colour SGR (PC colours in ANSI
// order, bright foregrounds as 90-97, backgrounds 40-47, blink as 5), then the cursor:
// shown or hidden, underline for overwrite and block for insert.
//
// A terminal smaller than 80 x 25 shows the part of the screen that fits, from the top
// left; when the cursor lies outside that part, the view moves just far enough to show
// it (and the whole view is redrawn).
#pragma once

#include <string>

// The SGR sequence that takes a terminal's colours from attribute `from` (-1 unknown)
// to `to`, as short as it can be; "" when nothing changes.
void append_sgr(std::string& out, int from, int to);
// Colours of the terminal's ordinary flow: 07h is the terminal's own default colours,
// every other attribute is set in full from that default.
std::string flow_sgr(int attribute);

void renderer_resize(int rows, int columns);
// The next compose repaints the whole view (after a resize, a child process, a stop).
void renderer_invalidate();
// The bytes that bring the terminal from what it shows to the cells and cursor.
void renderer_compose(std::string& out);
// The terminal row on which a screen row is drawn (held inside the terminal).
int renderer_terminal_row(int row);
