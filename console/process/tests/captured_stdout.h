// What the code under test writes to standard output, for the tests of the process room.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "screen/terminal.h"

// Everything the code under test writes to standard output while fn runs.
template <typename Fn>
std::string captured_stdout(Fn fn) {
    char path[] = "/tmp/captureXXXXXX";
    int fd = mkstemp(path);
    int saved = dup(1);
    dup2(fd, 1);
    fn();
    terminal_draw();   // as when the program waits: what it printed is out
    dup2(saved, 1);
    close(saved);
    std::string bytes;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    unlink(path);
    return bytes;
}
