// The words every program answers before it starts: --help, -h, /? and --version.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dosfiles.h"

namespace {

// Text that already ends in a newline gets no second one, and empty text prints nothing at all.
void print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stream);
}

[[noreturn]] void endWith(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

}  // namespace

void console_start(int argc, char** argv, const ProgramHelp& help) {
    // These words count only when they stand alone: "--help x" falls through to the check below.
    if (argc == 2) {
        std::string_view word = argv[1];
        if (word == "--help" || word == "-h" || word == "/?") {
            print(stdout, help.usage);
            print(stdout, help.text);
            endWith(0);
        }
        if (word == "--version") {
            print(stdout, std::string(help.name) + " (Marshlight) " MARSHLIGHT_VERSION);
            endWith(0);
        }
    }
    // A lone --help has ended the program by now, so a program that takes no arguments still
    // answers it; here even one other argument means usage on stderr and exit code 2.
    if (!help.takes_arguments && argc > 1) {
        print(stderr, std::string(help.usage) + "  (no arguments; " + std::string(help.name) +
                          " --help says more)");
        endWith(2);
    }
    console_start(argc, argv);
}
