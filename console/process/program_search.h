// Where the runner and package_program look for a program: the directories of PATH, and
// whether a host file is a program this process may run.
#pragma once

#include <string>
#include <vector>

// The absolute directories of the program's PATH, in their order (the others, relative
// to whatever the current directory is, never name a program).
std::vector<std::string> path_directories();

// A regular file this process may run.
bool is_executable_file(const std::string& path);
