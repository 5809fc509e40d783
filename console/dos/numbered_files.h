// The program's table of 15 numbered files, shared by the file and line operations.
#pragma once

#include <cstddef>
#include <string_view>
#include <sys/stat.h>

inline constexpr int file_slots = 15;

struct ResolvedName;

// Opens a resolved name in a mode of open_file: the descriptor, or -1 with the DOS error
// in dosError (5 for a folder, a device or a read-only file to write, 3 for a missing
// folder).
int open_resolved(const ResolvedName& name, int mode, int& dosError);

// The host descriptor of an open numbered file, or -1 (not open, or out of range).
int numbered_descriptor(int file_number);
// A second descriptor (close-on-exec) of the program's own numbered open of the file, or
// -1 when it has none: working through it opens nothing, so the hold on the file that an
// open would break (hold_others_off) stays.
int own_open_of(const struct stat& file);

// Reads up to count bytes at the file's position, retrying interrupted reads; returns
// the bytes read or -1 (errno set).
long read_some(int descriptor, char* buffer, std::size_t count);
// Writes all bytes, continuing after partial writes; returns the bytes written.
std::size_t write_all(int descriptor, const char* bytes, std::size_t count, int& host_errno);

// Writes the bytes into an open numbered file at its position; sets the file error
// code (6 not open, 61 short write) and returns false on failure.
bool write_numbered_file(int file_number, std::string_view bytes);
