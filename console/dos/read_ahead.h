// The bytes each open numbered file has read ahead of its position, and how its lines
// end.
//
// Line and field input and the end-of-file test read a file in large blocks. What a
// block holds beyond the position stays with the file, so the next item, byte read or
// end-of-file test is served from it; the host position therefore stands ahead of the
// file's position by the bytes still held. Every operation that writes, sets the
// position or hands the file system to someone else first puts the host position back
// (give_back_read_ahead), so what it sees is exactly what it would see unbuffered.
#pragma once

#include <cstddef>

struct ReadAhead {
    const char* bytes;   // the bytes held, from the file's position on
    std::size_t count;
};

// The bytes held for an open file (count 0 when none are).
ReadAhead read_ahead(int file_number);
// Consumes count of the bytes held.
void consume_read_ahead(int file_number, std::size_t count);
// Reads the next block behind the bytes held, which must all be consumed; returns the
// bytes read, 0 at the end of the file, -1 on a read error (errno set).
long fill_read_ahead(int file_number);

// Moves the host position back over the bytes held and forgets them: before a write
// to the file. Writes also make every other slot open on the same file give back.
void give_back_read_ahead(int file_number);
void give_back_same_file(int file_number);
// Before something outside the numbered files may change any file (a command run).
void give_back_all_read_ahead();
// Forgets the bytes held without moving the host position: after an absolute seek,
// at a close, at an open (which also makes other slots on the same file give back).
void forget_read_ahead(int file_number);
void read_ahead_opened(int file_number);

// How the lines of an open file end (line_input.cpp decides it at the first line read);
// undecided again at every open.
enum class LineEnd { undecided, cr, lf };
LineEnd line_end(int file_number);
void set_line_end(int file_number, LineEnd end);
