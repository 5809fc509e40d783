// Whether anything of a process group still runs, read from /proc: for the tests that
// check that nothing a program started is left behind once it is stopped or has ended.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>

// Whether a process of the group is still running (a zombie, waiting for whoever reaps
// it, runs no more).
inline bool groupRunning(pid_t group) {
    DIR* proc = opendir("/proc");
    bool running = false;
    while (dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
        // A process that ends meanwhile fails the read: getline leaves the line empty
        // where a read through the stream buffer would throw.
        std::string stat;
        std::getline(in, stat);
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        long parent = 0, pgrp = 0;
        fields >> state >> parent >> pgrp;
        if (pgrp == group && state != 'Z' && state != 'X') running = true;
    }
    if (proc != nullptr) closedir(proc);
    return running;
}
