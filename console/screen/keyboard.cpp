// Keys from the terminal in raw mode, or from standard input when it is not a terminal,
// decoded by decode_key. Waiting sleeps in poll.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "key_decoder.h"
#include "keyboard.h"
#include "screen.h"
#include "terminal.h"
#include "terminal_style.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the rest of a key sequence may take after its ESC.
constexpr int escapeWaitMs = 40;
// A program that polls read_key or inkey in a tight loop sleeps this long per empty
// look (a key arriving ends the sleep at once, so keys are not delayed); a program that
// works between its looks is not slowed.
constexpr int idlePollMs = 20;
constexpr auto tightLoop = std::chrono::milliseconds(2);
constexpr std::size_t maxPending = 4096;

struct Keyboard {
    std::string pending;          // bytes read but not yet decoded
    Clock::time_point pendingSince{};
    std::deque<int> keys;
    bool ended = false;           // no more bytes will come
    bool lastPollEmpty = false;
    Clock::time_point lastPollEnd{};
};

Keyboard kb;

DecodedKey decodeNext(bool complete) {
    static const bool fromTerminal = isatty(STDIN_FILENO) == 1;
    auto first = static_cast<std::uint8_t>(kb.pending[0]);
    // A terminal set to code page 437 types its characters as their bytes.
    if (first >= 0x80 && fromTerminal && terminal_style().charset == Charset::cp437)
        return {first, 1};
    return decode_key(kb.pending, complete, fromTerminal);
}

void decodePending(bool complete) {
    while (!kb.pending.empty()) {
        DecodedKey decoded = decodeNext(complete);
        if (decoded.used == 0) return;
        kb.pending.erase(0, decoded.used);
        if (decoded.key != 0) kb.keys.push_back(decoded.key);
        kb.pendingSince = Clock::now();
    }
}

// Reads what standard input holds now; waits up to timeoutMs (-1: no limit) for it.
void readInput(int timeoutMs) {
    if (kb.ended) return;
    if (terminal_hung_up()) {
        kb.ended = true;
        return;
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_wake_fd(), POLLIN, 0}};
    nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    int ready = ::poll(fds, count, timeoutMs);
    if (ready < 0) return;  // interrupted: the caller looks again
    if (count == 2 && (fds[1].revents & POLLIN)) {
        terminal_drain_wake();
        if (terminal_hung_up()) {
            kb.ended = true;
            return;
        }
        terminal_draw();
    }
    if (fds[0].revents & POLLNVAL) {
        kb.ended = true;
        return;
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
    char buffer[512];
    std::size_t room = maxPending > kb.pending.size() ? maxPending - kb.pending.size() : 0;
    if (room == 0) {
        decodePending(true);
        return;
    }
    ssize_t n = ::read(STDIN_FILENO, buffer, std::min(room, sizeof buffer));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        kb.ended = true;
        return;
    }
    if (kb.pending.empty()) kb.pendingSince = Clock::now();
    kb.pending.append(buffer, static_cast<std::size_t>(n));
}

int escapeWaitLeft() {
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kb.pendingSince);
    return std::max(0, escapeWaitMs - static_cast<int>(waited.count()));
}

// Takes in what has arrived and decodes it; a sequence cut off for longer than the
// escape wait (or by the end of the input) is decided as it stands.
void collect(int timeoutMs) {
    readInput(timeoutMs);
    decodePending(false);
    if (!kb.pending.empty() && (kb.ended || escapeWaitLeft() == 0)) decodePending(true);
}

int takeKey() {
    int key = kb.keys.front();
    kb.keys.pop_front();
    return key;
}

// One non-waiting look for a key; repeated empty looks sleep a little each.
int pollKey() {
    if (kb.keys.empty()) collect(0);
    if (kb.keys.empty()) terminal_draw();
    if (kb.keys.empty() && !kb.pending.empty()) collect(escapeWaitLeft());
    if (kb.keys.empty() && kb.lastPollEmpty && Clock::now() - kb.lastPollEnd < tightLoop)
        collect(idlePollMs);
    kb.lastPollEmpty = kb.keys.empty();
    kb.lastPollEnd = Clock::now();
    return kb.keys.empty() ? 0 : takeKey();
}

}  // namespace

int read_key() { return pollKey(); }

int read_key_wait() {
    for (;;) {
        if (kb.keys.empty()) collect(0);
        if (!kb.keys.empty()) {
            kb.lastPollEmpty = false;
            return takeKey();
        }
        terminal_draw();
        if (kb.ended) {
            decodePending(true);
            if (!kb.keys.empty()) return takeKey();
            return 0;
        }
        collect(kb.pending.empty() ? -1 : escapeWaitLeft());
    }
}

int key_waiting(int wait_ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, wait_ms));
    if (kb.keys.empty()) collect(0);
    if (kb.keys.empty() && !kb.ended) terminal_draw();
    for (;;) {
        if (!kb.keys.empty() || kb.ended) return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return 0;
        int wait = static_cast<int>(left.count());
        if (!kb.pending.empty()) wait = std::min(wait, escapeWaitLeft());
        collect(wait);
    }
}

bool input_ended() {
    if (!kb.ended && kb.keys.empty()) collect(0);
    return kb.ended && kb.keys.empty() && kb.pending.empty();
}

std::string inkey() {
    int key = pollKey();
    if (key == 0) return {};
    if (key > 0) return std::string(1, static_cast<char>(key));
    return std::string{'\0', static_cast<char>(-key)};
}

// Waits up to the given time for a key and takes it; false when none came (or the input
// has ended).
bool wait_key_until(Clock::time_point deadline) {
    terminal_draw();
    for (;;) {
        if (kb.keys.empty()) collect(0);
        if (!kb.keys.empty()) {
            takeKey();
            return true;
        }
        if (kb.ended) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        int wait = static_cast<int>(left.count());
        if (!kb.pending.empty()) wait = std::min(wait, escapeWaitLeft());
        collect(wait);
    }
}
