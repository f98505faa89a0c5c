// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the commands without a window: runs the program with a command
// word, no display in its environment, from process start to its exit, and
// prints the median time and peak resident memory of each command against
// `--version`, which ends before Qt's application object is made. `info`
// reads a sparse image of 2 TiB made for the run.
// Usage: command_startup_bench PROGRAM [RUNS]
#include "process_runs.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;

struct Case
{
    const char *label;
    std::vector<std::string> command;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;

    char folder[] = "/tmp/orbek-command-bench.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string image = std::string(folder) + "/sparse-2TiB.img";
    const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ftruncate(fd, 2LL << 40) != 0)
        return 1;
    close(fd);

    const std::vector<Case> cases{
        {"--version (no application object)", {program, "--version"}},
        {"calc -c 1024 -H 16 -s 63", {program, "calc", "-c", "1024", "-H", "16", "-s", "63"}},
        {"calc ... --json", {program, "calc", "-c", "1024", "-H", "16", "-s", "63", "--json"}},
        {"suggest 2TiB --json", {program, "suggest", "2199023255552", "--json"}},
        {"info (sparse 2 TiB image)", {program, "info", image}},
        {"info --json (sparse 2 TiB image)", {program, "info", "--json", image}},
    };
    std::printf("%d runs each, no display; medians from process start to exit\n", runs);
    std::printf("%-36s %10s %10s\n", "", "ms", "peak MB");
    for (const Case &c : cases) {
        bench::runCommand(c.command); // warm the caches
        std::vector<double> times, memory;
        for (int i = 0; i < runs; ++i) {
            const auto run = bench::runCommand(c.command);
            if (!run)
                break;
            times.push_back(run->milliseconds);
            memory.push_back(run->peakMegabytes);
        }
        if (times.size() != std::size_t(runs))
            std::printf("%-36s %21s\n", c.label, "did not answer");
        else
            std::printf("%-36s %10.1f %10.1f\n", c.label, median(times), median(memory));
    }
    unlink(image.c_str());
    rmdir(folder);
    return 0;
}
