// Key waiting inside the console library.
#pragma once

#include <chrono>
#include <initializer_list>

#include "key_decoder.h"

// Waits until the deadline for a key and takes it; false when none came or the input
// has ended.
bool wait_key_until(std::chrono::steady_clock::time_point deadline);

// While it lives, the given Alt keys are bound besides the program's own (the field
// editor's Alt-C and Alt-R while it edits).
struct AltKeysBound {
    explicit AltKeysBound(std::initializer_list<int> keys);
    ~AltKeysBound();
    AltKeysBound(const AltKeysBound&) = delete;
    AltKeysBound& operator=(const AltKeysBound&) = delete;
    AltKeySet before;
};
