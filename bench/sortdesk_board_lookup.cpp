// SORTDESK's "Already on board" look-up on a board made by bench/sortdesk_board.sh: the
// board read once, then the look-up of every entry's name, as the entry browser makes it.
//   sortdesk_board_lookup NODE-DIRECTORY NAME...   (DOS names; DOS_DRIVES maps the drives)
// Prints the milliseconds of the board read and of one look-up. Figures only.
#include <chrono>
#include <cstdio>
#include <string>

#include "dosfiles.h"
#include "sortdesk.h"

int main(int argc, char** argv) {
    console_start(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: sortdesk_board_lookup NODE-DIRECTORY NAME...\n");
        return 2;
    }
    using clock = std::chrono::steady_clock;
    sortdesk.config.nodeHomeDir = argv[1];
    readDirmast();
    loadControlDirectory();

    const auto start = clock::now();
    readBoard();
    const auto read = clock::now();
    int found = 0, sameSize = 0;
    for (int k = 2; k < argc; ++k) {
        UploadEntry entry;
        entry.line = std::string(argv[k]) + std::string(30, ' ') + "-  -";
        const BoardMatch match = boardMatch(entry);
        found += match.directory.empty() ? 0 : 1;
        sameSize += match.sameSize ? 1 : 0;
    }
    const auto looked = clock::now();
    const auto ms = [](auto from, auto to) { return std::chrono::duration<double, std::milli>(to - from).count(); };
    std::printf("%.3f %.4f %d %d\n", ms(start, read), ms(read, looked) / (argc - 2), found, sameSize);
    return 0;
}
