// DOS names over arbitrary text: resolve_name, resolve_pattern, the wildcard match and
// directory changes (enter_directory), one per input line ("cd " before a line changes
// directory). Drives E and F are folders inside drive C, with folders in two letter
// cases and a link from E to F. Checked: a resolved name and every drive's current
// directory stay inside their drive's root, their parts are plain names (no ".", "..",
// empty part, separator or NUL), and a resolved name is found again as itself.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "dos_names.h"
#include "fuzz_support.h"

namespace {

bool inside(const std::string& path, const std::string& root) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

void checkParts(const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (part.empty() || part == "." || part == "..") fuzz_fail("a path part that is no name");
        if (part.find('/') != std::string::npos || part.find('\0') != std::string::npos)
            fuzz_fail("a path part with a separator or NUL");
    }
}

void checkDrives() {
    for (int letter : {'C', 'E', 'F'}) {
        if (!inside(drive_host_directory(letter), drive_root(letter)))
            fuzz_fail("a current directory outside its drive");
        checkParts(drive_parts(letter));
    }
}

void makeTree(const std::string& scratch) {
    static bool made = false;
    if (made) return;
    made = true;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(scratch + "/e/DIR/Sub", ec);
    fs::create_directories(scratch + "/e/dir/sub2", ec);
    fs::create_directories(scratch + "/f/Other", ec);
    fuzz_write_file("e/DIR/File.Txt", "x");
    fuzz_write_file("e/README", "x");
    fs::create_directory_symlink(scratch + "/f", scratch + "/e/link", ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    makeTree(fuzz_start());
    for (int letter : {'C', 'E', 'F'}) set_drive_parts(letter, {});
    set_current_drive_letter('E');

    std::string_view rest(reinterpret_cast<const char*>(bytes), size);
    int lines = 0;
    while (!rest.empty() && ++lines <= 64) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

        if (line.substr(0, 3) == "cd ") {
            enter_directory(line.substr(3));
            checkDrives();
            continue;
        }
        ResolvedName name;
        if (resolve_name(line, name) == 0) {
            if (!drive_mapped(name.drive)) fuzz_fail("a name on a drive that is not mapped");
            if (!inside(name.path, drive_root(name.drive))) fuzz_fail("a name resolved outside its drive");
            checkParts(name.parts);
            if (name.exists && !name.is_device_nul) {
                ResolvedName again;
                std::string dos(1, static_cast<char>(name.drive));
                dos += ":";
                for (const std::string& part : name.parts) dos += "\\" + part;
                if (name.parts.empty()) dos += "\\";
                if (dos.size() < 4096 && resolve_name(dos, again) == 0 && again.path != name.path)
                    fuzz_fail("a resolved name is not found again as itself");
            }
        }
        ResolvedPattern pattern;
        if (resolve_pattern(line, pattern) == 0) {
            if (!inside(pattern.directory.path, drive_root(pattern.directory.drive)))
                fuzz_fail("a pattern's folder outside its drive");
            checkParts(pattern.directory.parts);
        }
        dos_wildcard_match(line, "FILE.TXT");
        dos_wildcard_match("*.T?T", line);
        checkDrives();
    }
    return 0;
}
