// DOS names while the folders change under them: files and folders made, removed and
// renamed by the host (as another program would) and by the console's own operations,
// mixed with lookups. After every step the console's answers (file_exists, count_files,
// resolve_name) equal what the host's folders hold now, found without regard to case
// with an exact match first: the directory listings the console keeps between lookups
// must never answer from a stale listing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos_names.h"
#include "dosfiles.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// Files only ever have these names, folders only "dir" and "DIR": no name is ever both.
const char* const fileNames[] = {"a.txt", "A.TXT", "Note", "NOTE", "b.dat"};
const char* const asked[] = {"a.txt", "A.TXT", "A.txt", "note", "Note", "NOTE", "B.DAT", "b.dat"};
const char* const folders[] = {"", "dir", "DIR"};

std::string root;

bool sameIgnoringCase(const std::string& a, const std::string& b) { return same_name_ignoring_case(a, b); }

// The host folder a DOS folder part names: exact first, then without regard to case.
std::string hostFolder(const std::string& part) {
    if (part.empty()) return root;
    std::error_code ec;
    if (fs::is_directory(root + "/" + part, ec)) return root + "/" + part;
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.is_directory(ec) && sameIgnoringCase(entry.path().filename().string(), part))
            return entry.path().string();
    return {};
}

bool hostFileExists(const std::string& folder, const std::string& name) {
    const std::string dir = hostFolder(folder);
    if (dir.empty()) return false;
    std::error_code ec;
    if (fs::exists(dir + "/" + name, ec)) return fs::is_regular_file(dir + "/" + name, ec);
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec) && sameIgnoringCase(entry.path().filename().string(), name)) return true;
    return false;
}

int hostFileCount(const std::string& folder) {
    const std::string dir = hostFolder(folder);
    int count = 0;
    std::error_code ec;
    if (dir.empty()) return 0;
    for (const auto& entry : fs::directory_iterator(dir, ec)) count += entry.is_regular_file(ec);
    return count;
}

std::string dosName(const std::string& folder, const std::string& name) {
    return "E:\\" + (folder.empty() ? std::string() : folder + "\\") + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    root = fuzz_start() + "/e";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) fs::remove_all(entry.path(), ec);

    for (std::size_t i = 0; i + 2 < size && i < 3 * 64; i += 3) {
        const std::string folder = folders[bytes[i + 1] % 3];
        const std::string file = fileNames[bytes[i + 2] % 5];
        const std::string query = asked[bytes[i + 2] % 8];
        const std::string host = root + (folder.empty() ? "" : "/" + folder) + "/" + file;
        switch (bytes[i] % 9) {
        case 0:   // another program makes a file
            if (fs::is_directory(fs::path(host).parent_path(), ec)) std::ofstream(host) << "x";
            break;
        case 1:   // another program removes one
            fs::remove(host, ec);
            break;
        case 2:   // another program makes or removes a folder
            if (!folder.empty() && !fs::remove_all(root + "/" + folder, ec)) fs::create_directory(root + "/" + folder, ec);
            break;
        case 3:   // another program renames a file to another case
            fs::rename(host, root + (folder.empty() ? "" : "/" + folder) + "/" + fileNames[(bytes[i + 2] + 1) % 5], ec);
            break;
        case 4:   // the console deletes
            delete_file(dosName(folder, query));
            break;
        case 5:   // the console creates (a new name is made as written)
            open_file(dosName(folder, query), 9, 0, mode_output);
            close_files({9});
            break;
        case 6:   // the console renames
            rename_file(dosName(folder, query), dosName(folder, fileNames[(bytes[i + 2] + 2) % 5]));
            break;
        default:
            break;
        }
        for (const char* f : folders) {
            for (const char* q : asked) {
                const bool console = file_exists(dosName(f, q)) != 0;
                if (console != hostFileExists(f, q)) fuzz_fail("file_exists answers from a stale listing");
                ResolvedName resolved;
                if (resolve_name(dosName(f, q), resolved) == 0 && resolved.exists &&
                    !fs::exists(resolved.path, ec))
                    fuzz_fail("resolve_name gives a name that does not exist");
            }
            if (count_files(dosName(f, "*.*")) != hostFileCount(f)) fuzz_fail("count_files answers from a stale listing");
        }
    }
    return 0;
}
