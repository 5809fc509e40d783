// A small BBS on two drives for the SORTDESK tests, and the keys that take SORTDESK
// through it.
//
// Drive C is <scratch>/c, drive D is <scratch>/d. The node home directory is C:\BBS\NODE,
// the BBS directory C:\BBS, the upload directory c:\BBS\UP\ (a lower-case drive letter:
// still drive C). ONE.CTL (the first control directory file) offers
//   1 Utilities C:\FILES\UTIL, 2 Games d:\games, 3 Text C:\FILES\TEXT, and the extra
//   targets 4 D:\EXTRA and 5 C:\FILES\MISSING (never made here), each path with a
//   trailing backslash,
// with DIRxx files C:\BBS\DIR<n>; TWO.CTL offers 1 Archive D:\ARC\ and the extra target
// longTarget (48 characters), with files C:\BBS\XDIR<n>.
#pragma once

#include "harness.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace sortdesk_test {

inline const std::string crlf = "\r\n";

// An entry line: the name in columns 1 to 12, "/" in column 23 when held, the date with
// "-" in columns 26 and 29, the description from column 33.
inline std::string entryLine(const std::string& name, const std::string& description, bool held = false) {
    std::string line = name;
    line.resize(12, ' ');
    line += "     1024 ";
    line += held ? "/" : " ";
    line += "12-21-26  " + description;
    return line;
}

// A continuation line: "|" in column 32, the text from column 34.
inline std::string continuation(const std::string& text) { return std::string(31, ' ') + "| " + text; }

inline std::string lines(const std::vector<std::string>& all) {
    std::string text;
    for (const auto& line : all) text += line + crlf;
    return text;
}

// The Uploads.tmp form of a held entry line: column 23 becomes a blank.
inline std::string heldForm(std::string line) {
    line[22] = ' ';
    return line;
}

inline const std::filesystem::file_time_type uploadTime =
    std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40);
inline const std::filesystem::file_time_type listingTime = uploadTime - std::chrono::hours(1);

// The date of a time as MM-DD-YY in local time, as the listing writes it.
inline std::string listingDate(std::filesystem::file_time_type when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(when)));
    std::tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
    return text;
}

// The entry line made for an unlisted upload of that size, dated as Bbs::upload dates it:
// the name in columns 1 to 12, the size ending in column 21, the date in 24 to 31.
inline std::string madeLine(const std::string& name, std::size_t size) {
    std::string line = name;
    line.resize(12, ' ');
    const std::string digits = std::to_string(size);
    line += std::string(9 - digits.size(), ' ') + digits + "  " + listingDate(uploadTime);
    return line;
}

inline const std::string longTarget = "D:\\ARCHIVE\\CDROM\\SHAREWARE\\VOLUME_ONE\\UTILITIES\\";

struct Bbs {
    harness::ScratchDir dir;

    Bbs() {
        dir.write("c/BBS/NODE/srconfig", "Test BBS" + crlf + "Node 1" + crlf + "C:\\BBS" + crlf);
        dir.write("c/BBS/NODE/dirmast", "2" + crlf + "\"ONE.CTL\",\"Main\"" + crlf + "\"TWO.CTL\",\"Archive\"" + crlf);
        dir.write("c/BBS/NODE/ONE.CTL",
                  lines({"3", "\"Utilities\",1,\"C:\\FILES\\UTIL\\\",0", "\"Games\",2,\"d:\\games\\\",0",
                         "\"Text\",3,\"C:\\FILES\\TEXT\\\",0", "2", "\"D:\\EXTRA\\\",0",
                         "\"C:\\FILES\\MISSING\\\",0", "\"c:\\BBS\\UP\\\",0", "\"C:\\BBS\\DIR\""}));
        dir.write("c/BBS/NODE/TWO.CTL",
                  lines({"1", "\"Archive\",9,\"D:\\ARC\\\",0", "1", "\"" + longTarget + "\",0",
                         "\"C:\\BBS\\UP\\\",0", "\"C:\\BBS\\XDIR\""}));
        for (const char* d : {"c/BBS/UP", "c/FILES/UTIL", "c/FILES/TEXT", "d/games", "d/EXTRA", "d/ARC"})
            dir.make_dir(d);
    }

    std::string path(const std::string& relative) const { return dir.file(relative); }

    // An uploaded file in the upload directory, dated 40 days back.
    void upload(const std::string& name, const std::string& bytes) const {
        dir.write("c/BBS/UP/" + name, bytes);
        std::filesystem::last_write_time(dir.file("c/BBS/UP/" + name), uploadTime);
    }

    void listing(const std::vector<std::string>& all) const {
        dir.write("c/BBS/UPLOADS", lines(all));
        std::filesystem::last_write_time(dir.file("c/BBS/UPLOADS"), listingTime);
    }

    std::vector<std::string> env(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> all{"DOS_DRIVES=C=" + dir.file("c") + ";D=" + dir.file("d")};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    std::vector<std::string> argv() const { return {harness::bin("SORTDESK"), "C:\\BBS\\NODE"}; }
    std::string cwd() const { return dir.file("c"); }
};

// Keys typed at once (piped, or sent to tmux): accepting an entry with DIR number dir
// and the picker's target item (cursor up target - 1 times from item 1, then Enter).
// From a terminal ESC and a cursor key would be Alt and that key, so a Backspace
// (ignored at the field's first place) comes after the ESC.
inline std::string assign(int dirNumber, int target) {
    std::string keys = "\x1b\x7f" + std::to_string(dirNumber) + "\r";
    for (int i = 1; i < target; ++i) keys += "\x1b[A";
    return keys + "\r";
}

inline const std::string helpPrompts = "\r\r";     // the two press-enter prompts before the first entry
inline const std::string closingPrompts = "\r\r";  // after the move phase, and in the closing screen

// A run in a terminal that types the keys at once and is killed (SIGKILL) once its move
// phase waits at the dialog of a target directory that does not exist (5 of ONE.CTL).
inline bool killedAtTheDialog(const Bbs& bbs, const std::string& keys) {
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    if (!tmux.wait_for("Press <ENTER>", 10000)) return false;
    tmux.type(keys);
    if (!tmux.wait_for("apparently does not exist", 10000)) return false;
    tmux.signal(SIGKILL);
    return tmux.wait_exit(10000);
}

// Whether the file carries the time t, to the second.
inline bool dated(const std::string& file, std::filesystem::file_time_type t) {
    std::error_code e;
    auto have = std::filesystem::last_write_time(file, e);
    using std::chrono::seconds;
    return !e && std::chrono::duration_cast<seconds>(have.time_since_epoch()) ==
                     std::chrono::duration_cast<seconds>(t.time_since_epoch());
}

// Every file and folder below the root (hidden ones too), by relative path: a file's
// bytes, "<folder>" or "-> " and a link's target.
inline std::map<std::string, std::string> tree(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> all;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            all[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            all[relative] = "<folder>";
        else {
            std::ifstream in(it->path(), std::ios::binary);
            std::string bytes(static_cast<std::size_t>(it->file_size()), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            all[relative] = bytes;
        }
    }
    return all;
}

// Bytes appended to a file, as another node appends them.
inline void appendTo(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

}  // namespace sortdesk_test
