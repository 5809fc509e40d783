// The program's own copy of its environment, taken by console_start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

const std::vector<std::string>& program_environment();
// True when the environment holds an entry NAME= (exact case), even with an empty value.
bool environment_has(std::string_view name);
