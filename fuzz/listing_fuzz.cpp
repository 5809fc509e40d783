// The uploads listing load (loadListing and classifyLine through sortdesk_core) over
// arbitrary bytes, compared with a plain model of the listing rules: lines end at CR
// (an LF right after it skipped), in a listing without any CR at LF, 1Ah ends the file,
// "|" in column 32 or 33 makes a
// continuation line, "-" in columns 26 and 29 an entry line, anything else is ignored;
// only the first 255 characters of a line are kept.
//
// The load ends the program when the listing holds no entry, so every listing given to
// it holds one sure entry line: after the fuzzed bytes, or before them when they hold a
// 1Ah (which would hide it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "line_store.h"
#include "sortdesk.h"

namespace {

struct ModelEntry {
    std::string line;
    std::vector<std::string> continuations;
};

LineKind modelKind(std::string_view line) {
    if ((line.size() >= 32 && line[31] == '|') || (line.size() >= 33 && line[32] == '|'))
        return LineKind::continuation;
    if (line.size() >= 29 && line[25] == '-' && line[28] == '-') return LineKind::entry;
    return LineKind::ignored;
}

std::vector<std::string> modelLines(std::string_view data) {
    const char stop = data.find('\r') == std::string_view::npos ? '\n' : '\r';
    data = data.substr(0, data.find('\x1a'));
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find(stop, pos);
        if (end == std::string_view::npos) end = data.size();
        lines.emplace_back(data.substr(pos, end - pos));
        pos = end + 1;
        if (stop == '\r' && pos < data.size() && data[pos] == '\n') ++pos;
    }
    return lines;
}

std::string sureEntry() {
    std::string line = "SURE.ZIP        1024 12-21-26  Sure entry";
    line[25] = '-';
    line[28] = '-';
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_start();
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    // Bytes without any CR make a listing without any CR, as a Linux editor writes one.
    const bool linuxText = data.find('\r') == std::string_view::npos;
    const std::string lineEnd = linuxText ? "\n" : "\r", lastEnd = linuxText ? "\n" : "\r\n";
    const std::string listing = data.find('\x1a') == std::string_view::npos
                                    ? std::string(data) + lineEnd + sureEntry() + lastEnd
                                    : sureEntry() + lastEnd + std::string(data);
    fuzz_write_file("Uploads", listing);

    std::vector<ModelEntry> expected;
    std::size_t storedLines = 0;
    for (const std::string& line : modelLines(listing)) {
        const LineKind kind = modelKind(line);
        if (classifyLine(line) != kind) fuzz_fail("classifyLine differs from the column rules");
        if (kind == LineKind::entry) expected.push_back({line.substr(0, storeLineLimit), {}});
        if (kind == LineKind::continuation && !expected.empty())
            expected.back().continuations.push_back(line.substr(0, storeLineLimit));
        if (kind != LineKind::ignored) ++storedLines;
    }

    sortdesk.config.bbsDir = "C:";
    loadListing();
    const Listing& loaded = sortdesk.listing;

    if (loaded.lineCount < 0 || storedLines > static_cast<std::size_t>(loaded.lineCount))
        fuzz_fail("more lines stored than counted");
    if (loaded.entryCount != static_cast<std::int32_t>(expected.size())) fuzz_fail("entryCount differs");
    if (loaded.assignments.size() < static_cast<std::size_t>(loaded.entryCount) + 1)
        fuzz_fail("an entry without a choice slot");
    for (std::int32_t e = 1; e <= loaded.entryCount; ++e) {
        const ModelEntry& model = expected[static_cast<std::size_t>(e - 1)];
        if (e > 1 && loaded.entryFirstLine[static_cast<std::size_t>(e)] <= loaded.entryFirstLine[static_cast<std::size_t>(e - 1)])
            fuzz_fail("entryFirstLine does not grow");
        if (entryLine(e) != model.line) fuzz_fail("an entry line differs");
        if (loaded.entryContinuations[static_cast<std::size_t>(e)] != static_cast<std::int32_t>(model.continuations.size()))
            fuzz_fail("a continuation count differs");
        for (std::size_t k = 0; k < model.continuations.size(); ++k)
            if (continuationLine(e, static_cast<int>(k + 1)) != model.continuations[k])
                fuzz_fail("a continuation line differs");
        if (!continuationLine(e, static_cast<int>(model.continuations.size() + 1)).empty())
            fuzz_fail("a continuation line past the entry's own");
    }
    if (!entryLine(0).empty() || !entryLine(loaded.entryCount + 1).empty()) fuzz_fail("an entry outside the listing");
    storeRelease();
    return 0;
}
