// Closing a descriptor whose last close is slow, without waiting for it.
#pragma once

// The kernel frees the watches of an inotify instance only after a grace period of its
// own, and the process whose close is the last waits for it: up to some 15 ms, at
// random, which would hold up the end of every program that kept a listing. At the
// program's end a short-lived child process holds the descriptor last instead: it closes
// every other descriptor it was given (the caller waits for that, so no lock and no
// output outlives the program), then ends with this one. The caller's own copy is closed
// here; without the child it is a plain close.
void close_without_waiting(int fd);
