// Set-up shared by the fuzz targets: a scratch directory mapped as drive C (the working
// directory stays where it is, on drive D = /), its folders e and f as drives E and F,
// the console started, standard output sent to /dev/null (the programs' screen output
// would otherwise flood the fuzzer's log).
#pragma once

#include <string>
#include <string_view>

// Once per process; returns the scratch directory (host path, no trailing slash).
const std::string& fuzz_start();
// Writes bytes to the file of that name in the scratch directory (folders made),
// replacing it.
void fuzz_write_file(const std::string& name, std::string_view bytes);
// Reports a broken invariant and aborts, so libFuzzer keeps the input.
[[noreturn]] void fuzz_fail(const char* what);
