// Who may change a host file or folder: what a run lock asks of whoever holds it, and
// what a root run asks of everything it is about to work on (process/run_owner.cpp).
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The owner (who may always give themselves the right), the users and groups its mode
// and access list (POSIX ACL) let write, and whether every user may. A link is its
// owner's alone: nobody writes through it to the link itself.
struct FileWriters {
    uid_t owner = 0;
    std::vector<uid_t> users;
    std::vector<gid_t> groups;
    bool everyone = false;
};

FileWriters writers_of(const std::string& host_path, const struct stat& info);

// Whether a process of that user, with the groups the user database gives the user,
// is among the writers; root always is.
bool may_write(const FileWriters& writers, uid_t user);

// The users of a group: those the group database names and those whose own group it is.
std::vector<uid_t> users_of_group(gid_t group);

// A user's name from the user database; the number when it has none.
std::string user_name(uid_t user);
