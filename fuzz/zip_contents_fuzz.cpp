// The upload view's ZIP reader (readZipContents through sortdesk_core and libzip) over
// arbitrary bytes given as an upload: it never fails, never shows more of a description
// than its limit, lists members only for an archive it could read, and says why it could
// not read one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dosfiles.h"
#include "fuzz_support.h"
#include "zip_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_start();
    fuzz_write_file("UP.ZIP", std::string_view(reinterpret_cast<const char*>(bytes), size));
    constexpr int uploadFile = 2;
    close_files({uploadFile});
    open_file("C:\\UP.ZIP", uploadFile, 0, mode_input);
    if (file_error_code() != 0) fuzz_fail("the upload does not open");
    const ZipContents zip = readZipContents(uploadFile, static_cast<std::uint32_t>(size));
    close_files({uploadFile});

    if (zip.description.size() > descriptionLimit) fuzz_fail("more of a description than its limit");
    if (zip.state != ZipState::listed && (!zip.members.empty() || !zip.description.empty()))
        fuzz_fail("members or a description of an archive that was not read");
    if (zip.state != ZipState::listed && zip.problem.empty()) fuzz_fail("an archive not read without a reason");
    if (zip.encryptedCount < 0 || static_cast<std::size_t>(zip.encryptedCount) > zip.members.size())
        fuzz_fail("more encrypted members than members");
    if (!zip.description.empty() && !zip.descriptionProblem.empty()) fuzz_fail("a description shown and refused");
    if (!zip.descriptionProblem.empty() && zip.descriptionName.empty()) fuzz_fail("a refused description without a name");
    return 0;
}
