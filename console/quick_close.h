// Closing a descriptor whose last close is slow, without waiting for it.
#pragma once

// The kernel frees the watches of an inotify instance only after a grace period of its
// own, and the process whose close is the last waits for it: up to some 15 ms, at
// random, which would hold up the end of every program that kept a listing. At the
// program's end a helper process that shares the program's memory holds the descriptor
// last instead: it closes every other descriptor it was given at once, then this one,
// and ends. The caller's own copy is closed here. Falls back to a plain close.
void close_without_waiting(int fd);
