// The BIOS tick counter (1 193 180 / 65 536 ticks a second, from a monotonic clock),
// the waits on it, and the speaker's tones as the terminal bell.
//
// MARSHLIGHT_CLOCK_SPEED=N (1 to 1000) makes the ticks come N times as fast, so that
// tests need not sit through tunes and pauses; nothing but the waits changes.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "keyboard.h"
#include "screen.h"
#include "terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double biosTicksPerSecond = 1193180.0 / 65536.0;

double clockSpeed() {
    const char* text = std::getenv("MARSHLIGHT_CLOCK_SPEED");
    if (text == nullptr) return 1.0;
    char* end = nullptr;
    long speed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || speed < 1 || speed > 1000) return 1.0;
    return static_cast<double>(speed);
}

const double ticksPerSecond = biosTicksPerSecond * clockSpeed();

Clock::time_point origin() {
    static const Clock::time_point start = Clock::now();
    return start;
}

long tickNow() {
    std::chrono::duration<double> elapsed = Clock::now() - origin();
    return static_cast<long>(std::floor(elapsed.count() * ticksPerSecond));
}

Clock::time_point tickTime(long tick) {
    auto offset = std::chrono::duration<double>(static_cast<double>(tick) / ticksPerSecond);
    return origin() + std::chrono::duration_cast<Clock::duration>(offset) +
           std::chrono::microseconds(1);
}

}  // namespace

void wait_ticks(int ticks) {
    if (ticks <= 0) return;
    terminal_draw();
    long target = tickNow() + ticks;
    while (tickNow() < target) std::this_thread::sleep_until(tickTime(target));
}

void beep() { terminal_bell(); }

void sound(int frequency, int ticks) {
    if (frequency < 37) return;
    terminal_bell();
    wait_ticks(ticks);
}

void play_effect(int effect) {
    if (effect != 6) return;
    // 659, 523, 659 and 523 Hz, one tick each, after one tick: one bell for the whole run.
    wait_ticks(1);
    terminal_bell();
    wait_ticks(4);
}

void sleep_seconds(int seconds) {
    while (!inkey().empty()) {
    }
    if (seconds == 0) {
        read_key_wait();
        return;
    }
    if (seconds < 0) return;
    terminal_draw();
    wait_key_until(tickTime(tickNow() + static_cast<long>(seconds) * 18));
}
