// Where print_text and print_line send their bytes: standard output (file number 0),
// or the numbered file chosen by select_output until the print statement ends.
#pragma once

#include <string_view>

int current_output_file();
void set_current_output_file(int file_number);

// Writes the bytes into an open numbered file at its position; sets the file error
// code (6 not open, 61 short write) and returns false on failure.
bool write_numbered_file(int file_number, std::string_view bytes);
