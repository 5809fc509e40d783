// The program's own copy of its environment, taken by console_start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

const std::vector<std::string>& program_environment();
