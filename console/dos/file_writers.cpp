#include "file_writers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The access list as the kernel keeps it in the extended attribute: a version word,
// then entries of a tag, the permission bits and a user or group id.
constexpr std::uint32_t aclVersion = 2;
constexpr std::uint16_t aclUser = 0x02, aclGroupObject = 0x04, aclGroup = 0x08, aclMask = 0x10, aclOther = 0x20;
constexpr std::uint16_t aclWrite = 0x02;

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

bool readAcl(const std::string& host_path, std::vector<AclEntry>& entries) {
    char buffer[4096];
    ssize_t length = lgetxattr(host_path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    if (length < static_cast<ssize_t>(sizeof(std::uint32_t))) return false;
    std::uint32_t version = 0;
    std::memcpy(&version, buffer, sizeof version);
    if (version != aclVersion) return false;
    for (ssize_t at = sizeof version; at + static_cast<ssize_t>(sizeof(AclEntry)) <= length; at += sizeof(AclEntry)) {
        AclEntry entry {};
        std::memcpy(&entry, buffer + at, sizeof entry);
        entries.push_back(entry);
    }
    return true;
}

bool getUser(uid_t user, passwd& entry, std::vector<char>& buffer) {
    buffer.assign(16384, '\0');
    passwd* found = nullptr;
    return getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

}  // namespace

FileWriters writers_of(const std::string& host_path, const struct stat& info) {
    FileWriters writers;
    writers.owner = info.st_uid;
    if (S_ISLNK(info.st_mode)) return writers;
    std::vector<AclEntry> acl;
    if (!readAcl(host_path, acl)) {
        if (info.st_mode & S_IWGRP) writers.groups.push_back(info.st_gid);
        writers.everyone = (info.st_mode & S_IWOTH) != 0;
        return writers;
    }
    bool maskWrites = true;
    for (const AclEntry& entry : acl)
        if (entry.tag == aclMask) maskWrites = (entry.permissions & aclWrite) != 0;
    for (const AclEntry& entry : acl) {
        const bool writes = (entry.permissions & aclWrite) != 0;
        if (entry.tag == aclOther) writers.everyone = writes;
        if (!writes || !maskWrites) continue;
        if (entry.tag == aclUser) writers.users.push_back(entry.id);
        if (entry.tag == aclGroupObject) writers.groups.push_back(info.st_gid);
        if (entry.tag == aclGroup) writers.groups.push_back(entry.id);
    }
    return writers;
}

bool may_write(const FileWriters& writers, uid_t user) {
    if (user == 0 || user == writers.owner || writers.everyone) return true;
    if (std::find(writers.users.begin(), writers.users.end(), user) != writers.users.end()) return true;
    if (writers.groups.empty()) return false;
    passwd entry {};
    std::vector<char> buffer;
    if (!getUser(user, entry, buffer)) return false;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    // Too small a table: count says how many there are.
    while (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        count = static_cast<int>(groups.size());
    }
    groups.resize(static_cast<std::size_t>(count));
    for (gid_t group : groups)
        if (std::find(writers.groups.begin(), writers.groups.end(), group) != writers.groups.end()) return true;
    return false;
}

std::vector<uid_t> users_of_group(gid_t group) {
    std::vector<uid_t> users;
    auto add = [&users](uid_t user) {
        if (std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
    };
    std::vector<char> buffer(65536);
    struct group entry {};
    struct group* found = nullptr;
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
            std::vector<char> userBuffer(16384);
            passwd user {};
            passwd* named = nullptr;
            if (getpwnam_r(*member, &user, userBuffer.data(), userBuffer.size(), &named) == 0 && named != nullptr)
                add(user.pw_uid);
        }
    setpwent();
    while (passwd* user = getpwent())
        if (user->pw_gid == group) add(user->pw_uid);
    endpwent();
    return users;
}

std::string user_name(uid_t user) {
    passwd entry {};
    std::vector<char> buffer;
    return getUser(user, entry, buffer) ? std::string(entry.pw_name) : std::to_string(user);
}
