// Files opened for append (inside the console library). Every write lands at the end of
// the file as it is at that write (O_APPEND), whatever other programs appended since the
// open. The DOS end-of-file marks (Ctrl-Z, 1Ah) that stand right before the new text,
// where every DOS reader would stop before it, give way to it. A write that cannot be
// written whole takes its own bytes back, never another program's, and every later write
// to the file before it is closed is refused as well.
#pragma once

#include <cstddef>
#include <sys/types.h>

// Where the Ctrl-Z bytes that a file of the given length ends with begin (the length when
// there are none); -1 when the file cannot be read (errno set) or is shorter than that.
off_t end_marks_start(int descriptor, off_t length);

// A file just opened for append (with O_APPEND): positioned at the first of the Ctrl-Z
// bytes it ends with, else at its end. False (errno set) when it cannot be read or
// positioned. After each append the position stands right after the text (after a
// failed one, at the file's end).
bool start_append(int descriptor);
// False for a file not open for append.
bool is_append(int descriptor);
// False when an append to the file failed before: the write is refused.
bool append_writable(int descriptor);
// Appends the bytes (see above); returns how many were written, count when all were. A
// short append leaves none of its bytes standing as text: they are cut off when no other
// program can be writing the file (it is held, see other_writers.h) and nothing follows
// them, else written over with blanks that end in a line end, so the lines after them
// stay whole.
std::size_t write_append(int descriptor, const char* bytes, std::size_t count, int& host_errno);
// The `count` bytes at `start` are this program's own: cut off when no other program can
// be writing the file (held: its opens are held off already; else a moment's hold is
// tried) and nothing follows them, else written over with blanks that end in a line end.
// False when neither could be done.
bool take_back_bytes(int descriptor, off_t start, off_t count, bool held);
// The same for a file open for append (an earlier run's bytes, say). False when they could
// not be taken back, or the file is not open for append.
bool take_back_append(int descriptor, off_t start, off_t count);
// Other programs' opens of the file held off until let_in_appends (or the close); see
// hold_opens_off. False when they cannot be.
bool hold_off_appends(int descriptor);
void let_in_appends(int descriptor);
// The file is closed.
void end_append(int descriptor);
