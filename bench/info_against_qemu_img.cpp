// SPDX-License-Identifier: GPL-3.0-or-later
// One call from a script: `PROGRAM info --json` and `qemu-img info
// --output=json` run alternately on one 100 MiB sparse raw disk, no display in
// the environment, from process start to exit; prints the median time and peak
// resident memory of each and the ratios program / qemu-img, and the same of
// a program that does nothing but load Qt's core (BARE_CORE, when given).
// Usage: info_against_qemu_img PROGRAM [RUNS] [QEMU_IMG] [BARE_CORE]
#include "process_runs.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;

void printRow(const char *what, double program, double peer, const char *unit, int decimals)
{
    std::printf("%-24s %12.*f %12.*f %-3s %8.3f\n", what, decimals, program, decimals, peer, unit,
                program / peer);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [RUNS] [QEMU_IMG] [BARE_CORE]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 101;
    const std::string qemuImg = argc > 3 ? argv[3] : "/usr/bin/qemu-img";
    const std::string bareCore = argc > 4 ? argv[4] : "";

    char folder[] = "/tmp/orbek-info-bench.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string disk = std::string(folder) + "/disk-100MiB.raw";
    const int fd = open(disk.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ftruncate(fd, 100LL << 20) != 0)
        return 1;
    close(fd);

    std::vector<std::vector<std::string>> commands = {
        {argv[1], "info", "--json", disk},
        {qemuImg, "info", "--output=json", disk},
    };
    if (!bareCore.empty())
        commands.push_back({bareCore, disk});
    std::vector<std::vector<double>> times(commands.size()), memory(commands.size());
    for (const auto &command : commands)
        bench::runCommand(command); // warm the caches for each
    for (int i = 0; i < runs; ++i) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            if (const auto run = bench::runCommand(commands[c])) {
                times[c].push_back(run->milliseconds);
                memory[c].push_back(run->peakMegabytes);
            }
        }
    }
    unlink(disk.c_str());
    rmdir(folder);
    for (std::size_t c = 0; c < commands.size(); ++c) {
        if (times[c].empty()) {
            std::printf("%s did not answer\n", commands[c][0].c_str());
            return 0;
        }
    }

    std::printf("%d runs each, alternating, no display; medians from process start to exit\n",
                runs);
    std::printf("%-24s %12s %12s %-3s %8s\n", "", "info --json", "qemu-img", "", "ratio");
    printRow("time per call", median(times[0]), median(times[1]), "ms", 2);
    printRow("peak resident memory", median(memory[0]), median(memory[1]), "MB", 1);
    if (commands.size() > 2) {
        std::printf("\n%-24s %12s %12s %-3s %8s\n", "", "Qt core alone", "qemu-img", "", "ratio");
        printRow("time per call", median(times[2]), median(times[1]), "ms", 2);
        printRow("peak resident memory", median(memory[2]), median(memory[1]), "MB", 1);
    }
    return 0;
}
