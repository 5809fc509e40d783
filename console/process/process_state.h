// The program's own copy of its environment, taken by console_start, and its command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

const std::vector<std::string>& program_environment();
// Sets (or adds) one entry of that copy: what the programs the run starts get.
void set_environment_value(std::string_view name, std::string_view value);
// The command line as the program was started, its name first.
const std::vector<std::string>& program_arguments();
