// What following other writers costs when SORTDESK puts its new UPLOADS in place: the
// two looks for another program that has the old listing open for writing that
// wait_for_other_writers makes when nobody writes (a moment's hold each, or, while some
// other program has the file open, a walk through every process the host shows), and the whole
// switch as the nodes meet it: from the hold on the new listing (their opens wait from
// here) through the replace, the wait and the carry of the late bytes to the moment they
// are let in. Figures only; the processes counted are those of /proc.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "dosfiles.h"

namespace {

const std::string& scratchDrive() {
    static std::string root = [] {
        char pattern[] = "/tmp/marshlight-bench-writers-XXXXXX";
        std::string dir = mkdtemp(pattern);
        setenv("DOS_DRIVES", ("C=" + dir).c_str(), 1);
        if (chdir(dir.c_str()) != 0) std::abort();
        static char name[] = "other_writers_bench";
        static char* argv[] = {name, nullptr};
        console_start(1, argv);
        return dir;
    }();
    return root;
}

void writeFile(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
}

double processes() {
    int count = 0;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) count += entry->d_name[0] >= '0' && entry->d_name[0] <= '9';
        closedir(proc);
    }
    return count;
}

// state.range(0) 1: a reader has the file open too, so no moment's hold can be had and
// each look walks through the processes.
void BM_TwoLooksForOtherWriters(benchmark::State& state) {
    const std::string dir = scratchDrive();
    writeFile(dir + "/UPLOADS", " \r\n");
    open_file("UPLOADS", 2, 0, mode_input);
    const int reader = state.range(0) != 0 ? open((dir + "/UPLOADS").c_str(), O_RDONLY) : -1;
    for (auto _ : state) benchmark::DoNotOptimize(wait_for_other_writers(2, 0));
    if (reader >= 0) close(reader);
    close_files({2});
    state.counters["processes"] = processes();
}
BENCHMARK(BM_TwoLooksForOtherWriters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ListingSwitchAsTheNodesWait(benchmark::State& state) {
    const std::string dir = scratchDrive();
    const std::string old(200000, 'o');
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(dir + "/UPLOADS", old);
        writeFile(dir + "/UPLOADS.NEW", " \r\n");
        open_file("UPLOADS", 2, 0, mode_input);
        open_file("UPLOADS.NEW", 3, 0, mode_append);
        state.ResumeTiming();
        if (hold_others_off(3) != -1) state.SkipWithError("no hold");
        replace_file("UPLOADS.NEW", "UPLOADS");
        wait_for_other_writers(2, 2000);
        write_bytes(3, "late line\r\n");
        let_others_in(3);
        state.PauseTiming();
        close_files({2, 3});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListingSwitchAsTheNodesWait)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
