// Keys from the terminal in raw mode, or from standard input when it is not a terminal,
// decoded by decode_key. Waiting sleeps in poll.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <initializer_list>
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
    int waiting = 0;              // a key decoded and not yet taken; 0 none
    bool ended = false;           // no more bytes will come
    bool lastPollEmpty = false;
    Clock::time_point lastPollEnd{};
    AltKeySet boundAlt = 0;       // the Alt keys the program acts on
};

Keyboard kb;

// While the terminal shows the notice of a screen too small, keys wait unread: the
// program does not act on keys whose answer the sysop could not see.
bool keysHeld() { return terminal_hides_screen(); }

DecodedKey decodeOne(bool complete) {
    static const bool fromTerminal = isatty(STDIN_FILENO) == 1;
    auto first = static_cast<std::uint8_t>(kb.pending[0]);
    // A terminal set to code page 437 types its characters as their bytes.
    if (first >= 0x80 && fromTerminal && terminal_style().charset == Charset::cp437)
        return {first, 1};
    return decode_key(kb.pending, complete, fromTerminal, kb.boundAlt);
}

// Decodes the next key when none is waiting. Keys are decoded one at a time as they are
// taken, so that the Alt keys bound at that moment decide what ESC and a letter are.
void decodeNext(bool complete) {
    while (kb.waiting == 0 && !kb.pending.empty()) {
        DecodedKey decoded = decodeOne(complete);
        if (decoded.used == 0) return;
        kb.pending.erase(0, decoded.used);
        kb.waiting = decoded.key;
        kb.pendingSince = Clock::now();
    }
}

// The input has ended while keys were held: nobody saw the screen they were typed at,
// so they are dropped.
void dropHeldKeys() {
    kb.pending.clear();
    kb.waiting = 0;
}

// Reads what standard input holds now; waits up to timeoutMs (-1: no limit) for it. With
// the bytes not yet decoded at their limit, only a signal's wake-up is waited for.
void readInput(int timeoutMs) {
    if (kb.ended) return;
    if (terminal_hung_up()) {
        kb.ended = true;
        return;
    }
    bool full = kb.pending.size() >= maxPending;
    if (full && terminal_wake_fd() < 0) return;
    pollfd fds[2] = {{terminal_wake_fd(), POLLIN, 0}, {full ? -1 : STDIN_FILENO, POLLIN, 0}};
    int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0) return;  // interrupted: the caller looks again
    if (fds[0].revents & POLLIN) {
        terminal_drain_wake();
        if (terminal_hung_up()) {
            kb.ended = true;
            return;
        }
        terminal_draw();
    }
    if (fds[1].revents & POLLNVAL) {
        kb.ended = true;
        return;
    }
    if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return;
    char buffer[512];
    ssize_t n = ::read(STDIN_FILENO, buffer, std::min(maxPending - kb.pending.size(), sizeof buffer));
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

// How long a wait for input may last: the rest of the escape wait when a key is cut off
// (but not while keys are held).
int waitLimit(int timeoutMs) {
    if (kb.pending.empty() || keysHeld()) return timeoutMs;
    return timeoutMs < 0 ? escapeWaitLeft() : std::min(timeoutMs, escapeWaitLeft());
}

// Takes in what has arrived and, unless keys are held, decodes the next key; a sequence
// cut off for longer than the escape wait (or by the end of the input) is decided as it
// stands. At the end of the input held keys are dropped.
void collect(int timeoutMs) {
    // A key the bytes already read hold is taken without reading more (or looking at the
    // signals' wake-up): keys piped in cost no system call each.
    if (timeoutMs == 0 && !keysHeld()) {
        decodeNext(false);
        if (kb.waiting != 0) return;
    }
    readInput(timeoutMs);
    if (keysHeld()) {
        if (kb.ended) dropHeldKeys();
        return;
    }
    decodeNext(false);
    if (kb.waiting == 0 && !kb.pending.empty() && (kb.ended || escapeWaitLeft() == 0)) decodeNext(true);
}

bool keyWaiting() { return kb.waiting != 0 && !keysHeld(); }

int takeKey() {
    int key = kb.waiting;
    kb.waiting = 0;
    return key;
}

// One non-waiting look for a key; repeated empty looks sleep a little each.
int pollKey() {
    if (!keyWaiting()) collect(0);
    if (!keyWaiting()) terminal_draw();
    if (!keyWaiting() && !kb.pending.empty() && !keysHeld()) collect(escapeWaitLeft());
    if (!keyWaiting() && kb.lastPollEmpty && Clock::now() - kb.lastPollEnd < tightLoop)
        collect(idlePollMs);
    kb.lastPollEmpty = !keyWaiting();
    kb.lastPollEnd = Clock::now();
    return keyWaiting() ? takeKey() : 0;
}

}  // namespace

int read_key() { return pollKey(); }

int read_key_wait() {
    for (;;) {
        if (!keyWaiting()) collect(0);
        if (keyWaiting()) {
            kb.lastPollEmpty = false;
            return takeKey();
        }
        terminal_draw();
        if (kb.ended) {
            collect(0);
            if (keyWaiting()) return takeKey();
            return 0;
        }
        collect(waitLimit(-1));
    }
}

int key_waiting(int wait_ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, wait_ms));
    if (!keyWaiting()) collect(0);
    if (!keyWaiting() && !kb.ended) terminal_draw();
    for (;;) {
        if (keyWaiting() || kb.ended) return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return 0;
        collect(waitLimit(static_cast<int>(left.count())));
    }
}

bool input_ended() {
    if (!keyWaiting()) collect(0);
    return kb.ended && kb.waiting == 0 && kb.pending.empty();
}

std::string inkey() {
    int key = pollKey();
    if (key == 0) return {};
    if (key > 0) return std::string(1, static_cast<char>(key));
    return std::string{'\0', static_cast<char>(-key)};
}

void bind_alt_keys(std::initializer_list<int> keys) {
    kb.boundAlt = 0;
    for (int key : keys) kb.boundAlt |= alt_key_bit(key);
}

AltKeysBound::AltKeysBound(std::initializer_list<int> keys) : before(kb.boundAlt) {
    for (int key : keys) kb.boundAlt |= alt_key_bit(key);
}

AltKeysBound::~AltKeysBound() { kb.boundAlt = before; }

// Waits up to the given time for a key and takes it; false when none came (or the input
// has ended).
bool wait_key_until(Clock::time_point deadline) {
    terminal_draw();
    for (;;) {
        if (!keyWaiting()) collect(0);
        if (keyWaiting()) {
            takeKey();
            return true;
        }
        if (kb.ended) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        collect(waitLimit(static_cast<int>(left.count())));
    }
}
