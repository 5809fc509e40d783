// The interactive interpreter started by run_command(""): the screen that sent the user
// there says "Type 'EXIT' to return", so EXIT in capitals must leave it as exit does.
// For the shells that read a start-up file this sets up an alias through a file of fixed
// text in a private temporary directory; the user's own start-up file still runs first.
#pragma once

#include <string>
#include <vector>

struct InterpreterStart {
    std::vector<std::string> arguments;     // after the program name
    std::vector<std::string> environment;   // "NAME=value" entries added or replaced
    std::string scratchDirectory;           // removed by finish_interpreter_start
};

InterpreterStart prepare_interpreter_start(const std::string& interpreter);
void finish_interpreter_start(InterpreterStart& start);
