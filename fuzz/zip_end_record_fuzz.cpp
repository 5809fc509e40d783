// The archiver's end record and central directory check over arbitrary files: the input
// is the whole archive, read through a memory file as pkzip reads it from disk. Checked:
// an accepted end record lies inside the file and starts with its signature.
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "zip_end_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int fd = memfd_create("archive", 0);
    if (fd < 0) fuzz_fail("no memory file");
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        fuzz_fail("the memory file cannot be written");
    EndRecord end;
    std::string problem;
    if (readEndRecord(fd, size, end, problem)) {
        if (end.offset + 22 > size) fuzz_fail("an end record past the end of the file");
        if (end.fixedPart.size() != 20 || end.fixedPart.compare(0, 4, "PK\x05\x06") != 0)
            fuzz_fail("an end record without its signature");
    } else if (problem.empty()) {
        fuzz_fail("a refusal without a reason");
    }
    return 0;
}
