// SORTDESK's configuration readers (readSrconfig, readDirmast, loadControlDirectory,
// targetPathOf, through sortdesk_core) over arbitrary srconfig, dirmast and two control
// directory files. The first three bytes give the lengths of srconfig, dirmast and the
// first control file; the rest is the second. Checked: no crash or out-of-range access,
// and the tables always hold their counts (and at least 200 and 111 entries).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "sortdesk.h"

namespace {

// Cuts up to n bytes off the front of rest and moves the caller's view past them, so successive
// calls split the input in order. A length beyond what is left is clamped: 200 with 50 bytes left
// gives those 50, and later calls give empty parts.
std::string_view take(std::string_view& rest, std::size_t n) {
    n = std::min(n, rest.size());
    std::string_view part = rest.substr(0, n);
    rest.remove_prefix(n);
    return part;
}

void checkControl() {
    const ControlDirectory& control = sortdesk.control;
    // Signs come first: a negative count cast to size_t would become huge.
    if (control.downloadCount < 0 || control.extraCount < 0) fuzz_fail("a negative count");
    const auto downloads = static_cast<std::size_t>(control.downloadCount);
    const auto extras = static_cast<std::size_t>(control.extraCount);
    // The tables are indexed from 1, hence the extra entry: 3 downloads need 201 entries, 250 need
    // 251.
    if (control.downloadNames.size() < std::max<std::size_t>(downloads, 200) + 1 ||
        control.downloadPaths.size() < std::max<std::size_t>(downloads, 200) + 1)
        fuzz_fail("the download table is smaller than its count");
    if (control.extraTargets.size() < std::max<std::size_t>(extras, 111) + 1)
        fuzz_fail("the extra target table is smaller than its count");
    const int targets = control.downloadCount + control.extraCount;
    // Target numbers run through the downloads, then the extras. With 3 downloads and 2 extras, t
    // goes from -2 to 7: 1 to 3 are downloads, 4 and 5 are extraTargets[1] and [2], and the others
    // must give an empty path.
    for (int t = -2; t <= targets + 2; ++t) {
        const std::string path = targetPathOf(t);
        if (t >= 1 && t <= control.downloadCount && path != control.downloadPaths[static_cast<std::size_t>(t)])
            fuzz_fail("targetPathOf differs from the download path");
        if (t > control.downloadCount && t <= targets &&
            path != control.extraTargets[static_cast<std::size_t>(t - control.downloadCount)])
            fuzz_fail("targetPathOf differs from the extra target");
        if ((t < 1 || t > targets) && !path.empty()) fuzz_fail("a target path outside the targets");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_start();
    // The three length bytes must exist, and size - 3 would wrap below that.
    if (size < 3) return 0;
    std::string_view rest(reinterpret_cast<const char*>(bytes) + 3, size - 3);
    fuzz_write_file("node/srconfig", take(rest, bytes[0]));
    fuzz_write_file("node/dirmast", take(rest, bytes[1]));
    fuzz_write_file("node/ctrl1", take(rest, bytes[2]));
    fuzz_write_file("node/ctrl2", rest);

    Configuration& config = sortdesk.config;
    // Set again for each input, since the check after readSrconfig needs a value that could be
    // lost.
    config.nodeHomeDir = "C:\\node";
    readSrconfig();
    if (config.nodeHomeDir.empty()) fuzz_fail("srconfig exists but the node directory was dropped");
    readDirmast();
    if (config.controlCount < 0 || config.controlFiles.size() < static_cast<std::size_t>(config.controlCount) + 1)
        fuzz_fail("controlFiles is smaller than controlCount");

    // Starts from empty tables, but the four loads below follow one another without a reset, so
    // each also meets what the previous one left.
    sortdesk.control = ControlDirectory{};
    for (std::int16_t c : {std::int16_t{0}, std::int16_t{1}, std::int16_t{-1}, config.controlCount}) {
        sortdesk.currentControl = c;
        loadControlDirectory();
        checkControl();
    }
    return 0;
}
