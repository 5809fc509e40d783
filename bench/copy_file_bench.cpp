// copy_file of a 100 MB file through a 16 KB buffer (as the programs call it) against
// cp of the same file. Figures only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "dosfiles.h"

namespace {

constexpr long fileBytes = 100L * 1000 * 1000;

// A scratch drive C holding BIG.DAT, the program started in it.
const std::string& scratchDrive() {
    // The lambda runs once, on the first call from either benchmark, so both copy the same BIG.DAT
    // and its making costs them nothing after that.
    static std::string root = [] {
        char pattern[] = "/tmp/marshlight-bench-copy-XXXXXX";
        std::string dir = mkdtemp(pattern);
        std::string big = dir + "/BIG.DAT";
        int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string block(1 << 20, '\0');
        for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<char>(k * 2654435761u >> 13);
        for (long done = 0; done < fileBytes; done += static_cast<long>(block.size())) {
            // The last block is cut to what is left: 95 whole blocks of 1,048,576 bytes make
            // 99,614,720, so the 96th writes 385,280.
            std::size_t size = std::min<long>(static_cast<long>(block.size()), fileBytes - done);
            if (write(fd, block.data(), size) != static_cast<ssize_t>(size)) std::abort();
        }
        close(fd);
        // The drive mapping and the working directory are both set before console_start runs.
        setenv("DOS_DRIVES", ("C=" + dir).c_str(), 1);
        if (chdir(dir.c_str()) != 0) std::abort();
        // Static, so the name and the pointer array stay valid after the lambda returns.
        static char name[] = "copy_file_bench";
        static char* argv[] = {name, nullptr};
        console_start(1, argv);
        return dir;
    }();
    return root;
}

void copyFileSixteenK(benchmark::State& state) {
    const std::string& dir = scratchDrive();
    std::string buffer(16384, ' ');
    for (auto _ : state) {
        int stage = 0;
        copy_file("BIG.DAT", "COPY.DAT", buffer, stage);
        if (stage != 2 || error_pending()) state.SkipWithError("copy_file failed");
        // Removing the copy is not timed, and it makes each round create COPY.DAT afresh instead
        // of overwriting it.
        state.PauseTiming();
        unlink((dir + "/COPY.DAT").c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

void cpOfTheSameFile(benchmark::State& state) {
    const std::string& dir = scratchDrive();
    // std::system starts a shell for each round, so the figure for cp includes starting the
    // processes.
    std::string command = "cp -p '" + dir + "/BIG.DAT' '" + dir + "/CP.DAT'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
        state.PauseTiming();
        unlink((dir + "/CP.DAT").c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

}  // namespace

// The count is fixed at five rounds for both, so each benchmark writes 500 MB in a run.
BENCHMARK(copyFileSixteenK)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(cpOfTheSameFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
