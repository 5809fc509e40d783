#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dosfiles.h"

namespace {

std::string scratch;

void removeScratch() {
    std::error_code ec;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
}

}  // namespace

const std::string& fuzz_start() {
    if (!scratch.empty()) return scratch;
    char pattern[] = "/tmp/marshlight-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) fuzz_fail("mkdtemp");
    scratch = pattern;
    std::atexit(removeScratch);
    // The working directory stays (libFuzzer reads its corpus by relative names); it
    // lies on drive D, and the targets name their files on drive C. Drives E and F are
    // two folders inside C, for the name tests.
    std::error_code ec;
    std::filesystem::create_directories(scratch + "/e", ec);
    std::filesystem::create_directories(scratch + "/f", ec);
    setenv("DOS_DRIVES", ("C=" + scratch + ";D=/;E=" + scratch + "/e;F=" + scratch + "/f").c_str(), 1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    console_start(1, argv);
    return scratch;
}

void fuzz_write_file(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = fuzz_start() + "/" + name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fuzz_fail("cannot write the scratch file");
}

void fuzz_fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
