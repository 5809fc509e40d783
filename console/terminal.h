// The host terminal: raw mode, alternate screen, restoring it on every way out, and
// handing it to a child process.
#pragma once

// True when standard output is a terminal that the renderer draws on.
bool terminal_attached();

// Draws the cells that changed since the last draw (nothing when not attached).
void terminal_draw();

// Before a child runs on the real terminal: final draw, then the terminal's own modes
// back (cooked, echo, cursor shown), with the cursor below what was drawn.
void terminal_release();
// After the child: raw mode again and a full redraw.
void terminal_reclaim();

// Restores the terminal for good (used by program end and the signal handlers).
void terminal_restore();
