// Where print_text and print_line (process/standard_output.cpp) send their bytes:
// standard output (file number 0), or the numbered file chosen by select_output until the
// print statement ends. Closing that file sends them to standard output again.
#pragma once

int current_output_file();
void set_current_output_file(int file_number);
