// Figures of the screen half of the console on a pseudo-terminal: bytes sent for one
// changed cell and for a whole changed screen, processor time while a program waits for
// a key (sleeping, and polling read_key in a loop), and the time from a key arriving to
// the changed cells written to the terminal. Reports only; nothing here can fail.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cell_screen.h"
#include "renderer.h"
#include "screen.h"
#include "terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

int master = -1;
std::atomic<long> received{0};
FILE* report = nullptr;

void drain() {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return;
        received += n;
    }
}

// Bytes the terminal received for a change and its draw.
template <typename Change>
long drawnBytes(Change change) {
    long before = received;
    change();
    terminal_draw();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return received - before;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void typeKeyAfter(std::chrono::milliseconds delay, Clock::time_point* sent) {
    std::this_thread::sleep_for(delay);
    if (sent) *sent = Clock::now();
    ssize_t ignored = write(master, "a", 1);
    (void)ignored;
}

// What the new screen costs at least: its glyphs as UTF-8 and one colour sequence per
// change of attribute along the rows.
long textAndColourBytes() {
    std::string out;
    int colours = 0x07;
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& cell = screen_cell(row, column);
            append_sgr(out, colours, cell.attribute);
            colours = cell.attribute;
            out += cell.character < 0x80 ? 1 : 3;
        }
    return static_cast<long>(out.size());
}

}  // namespace

int main() {
    report = fdopen(dup(STDOUT_FILENO), "w");
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(report, "screen_bench: no pseudo-terminal\n");
        return 0;
    }
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &size);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    std::thread reader(drain);
    reader.detach();
    setenv("TERM", "xterm-256color", 1);  // the same terminal's bytes, wherever the bench runs

    set_color(15, 1);
    drawnBytes([] {
        clear_screen();
        locate(omit, omit, 0);
    });
    long oneCellHidden = drawnBytes([] { write_screen("X", 12, 40, 0x1F); });
    long oneCellNewColour = drawnBytes([] { write_screen("Y", 12, 41, 0x4E); });
    drawnBytes([] { locate(20, 10, 1); });
    long oneCellCursorShown = drawnBytes([] { write_screen("Z", 5, 70, 0x1F); });

    // A whole new screen: a title bar, text rows in three colours, a bottom bar.
    long wholeScreen = drawnBytes([] {
        write_screen(std::string(80, ' '), 1, 1, 0x4F);
        write_screen("                 Marshlight v3.9f File/Upload Directory Manager", 1, 1, 0x4F);
        for (int row = 2; row <= 24; ++row) {
            std::string text = "Row " + std::to_string(row) + " text of the entry shown here";
            text.resize(80, ' ');
            write_screen(text.substr(0, 40), row, 1, row % 2 ? 0x1F : 0x1A);
            write_screen(text.substr(40), row, 41, 0x1B);
        }
        write_screen(std::string(80, '\xc4'), 25, 1, 0x4F);
    });
    long baseline = textAndColourBytes();

    // Waiting for a key: read_key_wait sleeps in poll; a read_key loop sleeps per empty look.
    locate(omit, omit, 0);
    double cpu = cpuSeconds();
    auto start = Clock::now();
    std::thread later(typeKeyAfter, std::chrono::milliseconds(2000), nullptr);
    read_key_wait();
    later.join();
    double waitSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    double waitCpu = (cpuSeconds() - cpu) / waitSeconds * 100;

    cpu = cpuSeconds();
    start = Clock::now();
    std::thread later2(typeKeyAfter, std::chrono::milliseconds(2000), nullptr);
    while (read_key() == 0) {
    }
    later2.join();
    waitSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    double pollCpu = (cpuSeconds() - cpu) / waitSeconds * 100;

    // From a key arriving to the changed cell written to the terminal.
    std::vector<double> latencies;
    for (int i = 0; i < 40; ++i) {
        Clock::time_point sent;
        std::thread typist(typeKeyAfter, std::chrono::milliseconds(5), &sent);
        int key = read_key_wait();
        write_screen(std::string(1, static_cast<char>('A' + i % 26)), 10, 10 + i, 0x1F);
        (void)key;
        terminal_draw();
        auto drawn = Clock::now();
        typist.join();
        latencies.push_back(std::chrono::duration<double, std::milli>(drawn - sent).count());
    }
    std::sort(latencies.begin(), latencies.end());

    std::fprintf(report, "screen: one changed cell, cursor hidden:         %ld bytes\n", oneCellHidden);
    std::fprintf(report, "screen: the cell beside it, in a new colour:     %ld bytes\n", oneCellNewColour);
    std::fprintf(report, "screen: one changed cell, cursor shown:          %ld bytes\n", oneCellCursorShown);
    std::fprintf(report, "screen: whole screen changed:                    %ld bytes (text and colours alone %ld, %.2fx)\n",
                 wholeScreen, baseline, static_cast<double>(wholeScreen) / static_cast<double>(baseline));
    std::fprintf(report, "screen: waiting for a key (read_key_wait):       %.3f %% of one core\n", waitCpu);
    std::fprintf(report, "screen: waiting for a key (read_key loop):       %.3f %% of one core\n", pollCpu);
    std::fprintf(report, "screen: key to changed cell drawn:               median %.3f ms, worst %.3f ms\n",
                 latencies[latencies.size() / 2], latencies.back());
    std::fflush(report);
    terminal_restore();
    _exit(0);
}
