// print_text and print_line: the program's standard output, which is the screen
// (screen/screen_print.h) or, from select_output to the end of the print statement, a
// numbered file (dos/output_route.h).
#include <string>

#include "dos/error_state.h"
#include "dos/numbered_files.h"
#include "dos/operation_start.h"
#include "dos/output_route.h"
#include "screen/screen_print.h"
#include "standard_output.h"

namespace {

void print(std::string_view bytes) {
    int file = current_output_file();
    if (file != 0) {
        begin_file_operation();
        write_numbered_file(file, bytes);
        return;
    }
    // A print to the screen is a file operation too, but one that lets the screen's
    // drawing and the bytes held for standard output wait (no operation step).
    clear_file_error();
    if (!screen_print(bytes)) fail_file_operation(61);
}

}  // namespace

void print_text(std::string_view text) { print(text); }

void print_line(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    print(line);
    set_current_output_file(0);
}
