// The library's own small DOS command line runner (never a host shell): CD, X:, ECHO,
// REM, a leading @, batch files, external programs found as DOS finds them, and the
// redirections <, > and >> (NUL the null device).
#pragma once

#include <string_view>

// Carries out one command line; messages and program output go to the screen.
void run_dos_command_line(std::string_view line);

// Starts the interactive interpreter (COMSPEC when it names a host program, else SHELL,
// else /bin/sh) on the real terminal in the current DOS directory, and waits for it.
// Returns 0 or the DOS error of a failed start.
int run_interactive_interpreter();
