// The host terminal: raw mode, alternate screen, restoring it on every way out, and
// handing it to a child process.
#pragma once

#include <string_view>

// True when standard output is a terminal that the renderer draws on.
bool terminal_attached();
// True when what the program showed stays on that terminal after its end (its own
// screen or its lines in the ordinary flow, not the alternate screen, which goes away).
bool terminal_screen_stays();

// The program is about to wait or end: draws the cells that changed since the last draw
// (nothing when not attached), and writes out held printed output.
void terminal_draw();

// Before a child runs on the real terminal: final draw, then the terminal's own modes
// back (cooked, echo, cursor shown), with the cursor below what was drawn.
void terminal_release();
// After the child: raw mode again and a full redraw.
void terminal_reclaim();

// The program ends: the last changes are drawn (not in the alternate screen, which goes
// away at once), then the terminal is restored.
void terminal_end();
// Restores the terminal for good (used by program end and the signal handlers).
void terminal_restore();

// ---- used inside the console library ------------------------------------------------

// Prepares the terminal on the first screen or key operation: raw mode when standard
// input is a terminal, the signal handlers, and the draw and restore at exit.
void terminal_engage();
// The program's first full-screen operation (a direct write, a cursor placement, a
// cleared screen): from here on the terminal shows the cells from its top-left corner
// (in the alternate screen when the program asked for it). Until then printed text
// goes out line-wise, in the terminal's ordinary flow.
void terminal_full_screen();
// Where the ANSI interpreter reports what printed text does besides the cells (the
// bell, the text in the ordinary flow).
struct AnsiSink;
const AnsiSink* terminal_print_sink();
// The cells changed. They are drawn when the program waits (for a key, a tone, a child)
// or ends; during long work without waits also once the first change not yet drawn is
// 40 ms old, so that the work still shows its progress.
void terminal_changed();
// Long work goes on (a file or tool operation starts): the changes are drawn once the
// first of them is 40 ms old.
void terminal_working();
// After printed text: its flow text goes out now, and the cells count as changed.
void terminal_printed();
// Rings the terminal's bell (nothing when not attached).
void terminal_bell();
// The exact printed bytes to standard output when it is not a terminal: held until the
// next file or tool operation, wait or end (terminal_working, terminal_draw), or until
// enough is held; false after a failed or short write of them here. A write that fails
// later is not reported: the print that made it has ended.
bool write_standard_output(std::string_view bytes);
// Read end of the pipe through which signals (resize, continue) wake a key wait; the
// waiter calls terminal_draw() when it becomes readable.
int terminal_wake_fd();
void terminal_drain_wake();
// The connection was lost (SIGHUP): no key will come any more.
bool terminal_hung_up();
// The terminal is too small for the screen and shows the notice instead (it counts so
// after a lost connection too: that is what the sysop saw last).
bool terminal_hides_screen();
