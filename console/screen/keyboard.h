// Key waiting inside the console library.
#pragma once

#include <chrono>

// Waits until the deadline for a key and takes it; false when none came or the input
// has ended.
bool wait_key_until(std::chrono::steady_clock::time_point deadline);
