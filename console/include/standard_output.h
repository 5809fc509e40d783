// The program's standard output: text through the ANSI interpreter onto the screen
// (screen.h), or into a numbered file between select_output (dosfiles.h) and the end of
// the print statement.
#pragma once

#include <string_view>

void print_text(std::string_view text);
// The text and CR LF; ends the print statement.
void print_line(std::string_view text = {});
