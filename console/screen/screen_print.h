// Printed bytes onto the screen: the screen room's part of standard output (the process
// room's print_text and print_line decide where a print goes).
#pragma once

#include <string_view>

// The bytes go through the ANSI interpreter into the cells; on a terminal what they do
// besides goes into its ordinary flow until the screen is taken over. For a standard
// output that is no terminal the exact bytes are written too (held until the next
// operation or wait, terminal.h); false when that write failed or was short.
bool screen_print(std::string_view bytes);
