// Figures for the description line store: storing a 10,000-entry, 30,000-line listing,
// and fetching every line of it once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "line_store.h"

namespace {

// Each entry gives one name line and two continuation lines, so 10,000 entries make 30,000 lines.
// Names are padded to 12 characters: "FILE0" gets seven spaces.
std::vector<std::string> sampleLines() {
    std::vector<std::string> lines;
    for (int e = 0; e < 10000; ++e) {
        std::string name = "FILE" + std::to_string(e);
        name.resize(12, ' ');
        lines.push_back(name + "  123456  12-22-26 /                                 Entry " + std::to_string(e));
        for (int k = 0; k < 2; ++k)
            lines.push_back(std::string(31, ' ') + "| continuation line " + std::to_string(k) +
                            " of the description of this upload");
    }
    return lines;
}

// Empties the store first, then gives each line a zeroed handle at the same index, which storeLine
// receives to fill.
void storeListing(const std::vector<std::string>& lines, std::vector<LineHandle>& handles) {
    storeReset();
    handles.assign(lines.size(), 0);
    for (std::size_t n = 0; n < lines.size(); ++n) storeLine(handles[n], lines[n]);
}

void BM_StoreListing(benchmark::State& state) {
    const auto lines = sampleLines();
    std::vector<LineHandle> handles;
    for (auto _ : state) {
        storeListing(lines, handles);
        // The release is inside the timed loop, so the figure covers storing and freeing together.
        storeRelease();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
}
BENCHMARK(BM_StoreListing)->Unit(benchmark::kMillisecond);

void BM_FetchEveryLine(benchmark::State& state) {
    const auto lines = sampleLines();
    std::vector<LineHandle> handles;
    // Stored once before timing starts; the rounds measure fetching alone.
    storeListing(lines, handles);
    for (auto _ : state) {
        std::size_t total = 0;
        for (LineHandle h : handles) total += fetchLine(h).size();
        // Using the sum keeps the compiler from dropping the fetches as unused work.
        benchmark::DoNotOptimize(total);
    }
    // Items are lines, not entries: 30,000 for each round.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
    storeRelease();
}
BENCHMARK(BM_FetchEveryLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
