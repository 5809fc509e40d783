// Whose rights a root run takes: the one user besides root who may change the places it
// works on (by owner, group, access list, or through a link), for good; a place of a
// second user, or of every user, is refused with the users named.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

// The refusal is expected to name this number "nobody", so the machine's user list must do so too.
constexpr uid_t nobody = 65534;

// 0 stands for "no such user": it is root's own number, so it can never be a usable second user,
// and the test skips on it.
uid_t cloudsdk() {
    const passwd* entry = getpwnam("cloudsdk");
    return entry != nullptr ? entry->pw_uid : 0;
}

// An access list that lets the user write, beside the usual owner, group and others.
bool letUserWrite(const std::string& path, uid_t user) {
    // Two 16-bit fields and one 32-bit field pack into 8 bytes without padding, so the array can
    // be copied into the attribute as it lies in memory.
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    // The entries stand in ascending order of tag, as the kernel demands. Only the second names a
    // user; the fourth is the mask, which must allow writing too, or it would take that right from
    // the named user again.
    const Entry entries[] = {{0x01, 7, 0xFFFFFFFF}, {0x02, 7, user}, {0x04, 5, 0xFFFFFFFF},
                             {0x10, 7, 0xFFFFFFFF}, {0x20, 5, 0xFFFFFFFF}};
    // A 4-byte version comes first, then five entries of 8 bytes: 44 bytes in all.
    std::string value(4, '\0');
    const std::uint32_t version = 2;
    std::memcpy(value.data(), &version, sizeof version);
    value.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return setxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

// One scratch tree and the calls made on it. names and results run in parallel, and the calls
// share one process, so a later result can depend on an earlier switch or refusal.
struct Case {
    const char* what;
    std::function<bool(const harness::ScratchDir&)> setup;   // false: the machine cannot make it
    std::vector<const char*> names;                          // the places, in order
    std::vector<int> results;                                // of work_as_owner for each
    uid_t user;                                              // whose the run is afterwards
    std::vector<const char*> refusal;                        // words the refusal holds
};

TEST(WorkAsOwner, TheOneOtherUserOfThePlacesOrARefusal) {
    if (geteuid() != 0) GTEST_SKIP() << "only a root run takes another user's rights";
    const uid_t other = cloudsdk();
    if (other == 0) GTEST_SKIP() << "no user cloudsdk";
    // The user's number serves as the group's too. The modes used with a user other than root give
    // the group no write right, so it does not matter who belongs to that group.
    auto owned = [](const harness::ScratchDir& s, const char* path, uid_t user, mode_t mode) {
        s.make_dir(path);
        return chown(s.file(path).c_str(), user, user) == 0 && chmod(s.file(path).c_str(), mode) == 0;
    };
    const Case cases[] = {
        {"root's own folder", [](const harness::ScratchDir& s) { s.write("c/priv.dat", "x"); return true; },
         {"priv.dat"}, {0}, 0, {}},
        {"another user's folder", [&](const harness::ScratchDir& s) { return owned(s, "c/bbs", nobody, 0755); },
         {"bbs\\priv.dat", "bbs"}, {0, 0}, nobody, {}},
        {"a folder of root that the one user of its group may write",
         [&](const harness::ScratchDir& s) {
             // The folder stays root's with mode 0775; only its group changes, so the user's right
             // to write comes from the group alone.
             return owned(s, "c/grp", 0, 0775) && chown(s.file("c/grp").c_str(), 0, getpwuid(other)->pw_gid) == 0;
         },
         {"grp\\notefile"}, {0}, other, {}},
        {"a folder whose access list lets a user write",
         [&](const harness::ScratchDir& s) { return owned(s, "c/acl", 0, 0755) && letUserWrite(s.file("c/acl"), other); },
         {"acl\\priv.dat"}, {0}, other, {}},
        {"a name there in a sticky folder every user may write",
         [&](const harness::ScratchDir& s) {
             // In a sticky folder only root or the owner of the file or folder may rename or
             // remove an entry, so root's existing file counts as root's place. The next case has
             // no such file, and there every user could make the name first.
             s.write("c/tmp/priv.dat", "x");
             return chmod(s.file("c/tmp").c_str(), 01777) == 0;
         },
         {"tmp\\priv.dat"}, {0}, 0, {}},
        {"a name still to be made there",
         [&](const harness::ScratchDir& s) { return owned(s, "c/tmp", 0, 01777); },
         {"tmp\\priv.@@@"}, {-1}, 0, {"tmp may be changed by every user", "sudo -u USER test"}},
        {"a link from one user's folder into another's",
         [&](const harness::ScratchDir& s) {
             // Whoever owns the link's folder can change where the name leads, and whoever owns
             // the target's folder can change what is found there: two users, so neither is chosen
             // and the run stays root's.
             s.write("c/theirs/priv.dat", "x");
             return owned(s, "c/bbs", nobody, 0755) && chown(s.file("c/theirs").c_str(), other, other) == 0 &&
                    symlink("../theirs/priv.dat", s.file("c/bbs/priv.dat").c_str()) == 0;
         },
         {"bbs\\priv.dat"}, {-1}, 0, {"theirs may be changed by cloudsdk, and", "bbs by nobody", "sudo -u nobody test"}},
        {"after the switch: root's places, then a third user's",
         [&](const harness::ScratchDir& s) {
             // The first name switches the run to nobody, and root's file is still accepted after
             // that. The third name is refused; the last then fails as well, although it is
             // nobody's own folder, and the refusal still names "theirs".
             s.write("c/root.dat", "x");
             return owned(s, "c/bbs", nobody, 0755) && owned(s, "c/theirs", other, 0755);
         },
         {"bbs\\priv.dat", "root.dat", "theirs\\x.dat", "bbs"}, {0, 0, -1, -1}, nobody,
         {"theirs may be changed by cloudsdk, and the run works for nobody"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::ScratchDir scratch;
        scratch.make_dir("c");
        // The child must still reach the places once it is no longer root, and with 0755 no other
        // user may write in the folders above them.
        for (const char* folder : {"", "c"}) chmod(scratch.file(folder).c_str(), 0755);
        if (!c.setup(scratch)) {
            ADD_FAILURE() << "the setup cannot be made here";
            continue;
        }
        // The switch cannot be undone, so each case runs in a child and the test itself stays root
        // for the next setup.
        EXPECT_EQ(exit_code_of_child([&] {
                      start_console_in(scratch);
                      // The exit code tells which name went wrong: 10 for the first, 11 for the
                      // second, and so on.
                      for (std::size_t k = 0; k < c.names.size(); ++k)
                          if (work_as_owner(c.names[k]) != c.results[k]) return 10 + static_cast<int>(k);
                      for (const char* words : c.refusal)
                          if (owner_refusal().find(words) == std::string::npos) {
                              std::fprintf(stderr, "%s\n", owner_refusal().c_str());
                              return 2;
                          }
                      // Both the real and the effective user must have changed; with only one of
                      // them switched, the other could bring root back.
                      if (geteuid() != c.user || getuid() != c.user) return 3;
                      // For good: no way back to root, and the programs it starts get the user's home.
                      if (c.user != 0 && (setuid(0) == 0 || seteuid(0) == 0)) return 4;
                      if (c.user == nobody && environment_value("HOME") != "/nonexistent") return 5;
                      return 0;
                  }),
                  0);
    }
}

}  // namespace
