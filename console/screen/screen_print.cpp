/*
 * Updates the cells first, then sends the output on.
 */
#include "screen_print.h"

#include "ansi_interpreter.h"
#include "terminal.h"

bool screen_print(std::string_view bytes) {
    if (bytes.empty()) return true;
    if (!terminal_attached()) {
        ansi_write(bytes);
        return write_standard_output(bytes);
    }
    ansi_write(bytes, terminal_print_sink());
    // Must follow ansi_write, whose sink gathers the flow text sent here.
    terminal_printed();
    return true;
}
