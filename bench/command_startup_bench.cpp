// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the commands without a window: runs the program with a command
// word, no display in its environment, from process start to its exit, and
// prints the median time and peak resident memory of each command against
// `--version`, which ends before Qt's application object is made. `info`
// reads a sparse image of 2 TiB made for the run.
// Usage: command_startup_bench PROGRAM [RUNS]
#include "process_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;
using bench::monotonicNanoseconds;
using bench::Run;

std::optional<Run> runOnce(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    const long long start = monotonicNanoseconds();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const long long end = monotonicNanoseconds();
    // 1 is an answer too: info finds a blank disk's size fills no whole cylinder.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return Run{(end - start) / 1e6, usage.ru_maxrss / 1024.0};
}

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
        runOnce(c.command); // warm the caches
        std::vector<double> times, memory;
        for (int i = 0; i < runs; ++i) {
            const auto run = runOnce(c.command);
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
