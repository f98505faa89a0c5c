// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up benchmark: runs the program and a bare Qt window in turn, each up
// to its first painted frame, and prints for both the median time from process
// start to that frame, the median peak resident memory and the instructions
// executed (counted by callgrind, which repeats exactly), with the ratios
// program / bare window. Then the program's peak resident memory up to the
// first frame of its main window, its second window, against a bare form of
// labels, line edits and buttons and against the main window's own form, bare
// and of the same size, each up to its first. Needs a display (DISPLAY).
// Usage: startup_bench PROGRAM BARE BARE_FORM BARE_MAIN_FORM [RUNS]
#include "process_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <glob.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;
using bench::monotonicNanoseconds;
using bench::Run;

struct FrameRun
{
    Run run;
    std::string windowSize; // as the probe prints it, "390x336"
};

// window: the probe's FIRST_FRAME_PROBE_WINDOW, the window whose first frame
// ends the run; formSize: the bare main form's BARE_FORM_SIZE.
std::optional<FrameRun> runOnce(const std::string &program, int window = 1,
                                const std::string &formSize = {})
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    const long long start = monotonicNanoseconds();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        setenv("FIRST_FRAME_PROBE_WINDOW", std::to_string(window).c_str(), 1);
        setenv("BARE_FORM_SIZE", formSize.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string output;
    char buffer[64];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty())
        return std::nullopt;
    std::istringstream answer(output);
    long long frame = 0;
    std::string windowSize;
    answer >> frame >> windowSize;
    return FrameRun{{(frame - start) / 1e6, usage.ru_maxrss / 1024.0}, windowSize};
}

// Instructions up to the first frame, from callgrind's totals line. The
// program replaces itself with its windows' executable, which callgrind
// follows and counts in the same process; a session bus Qt may start is a
// process of its own and not counted.
std::optional<double> instructions(const std::string &program)
{
    const std::string out = "/tmp/orbek-startup-callgrind." + std::to_string(getpid());
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string outFile = "--callgrind-out-file=" + out + ".%p";
        execlp("valgrind", "valgrind", "--tool=callgrind", "--trace-children=yes",
               "--trace-children-skip=*/dbus-launch", outFile.c_str(), program.c_str(),
               static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::optional<double> total;
    const std::string ofProgram = out + "." + std::to_string(child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::ifstream file(ofProgram);
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
                total = std::stod(line.substr(line.find(':') + 1));
        }
    }
    glob_t files{};
    if (glob((out + ".*").c_str(), 0, nullptr, &files) == 0) {
        for (std::size_t i = 0; i < files.gl_pathc; ++i)
            std::remove(files.gl_pathv[i]);
    }
    globfree(&files);
    return total;
}

void printRow(const char *what, double program, double bare, const char *unit, int decimals)
{
    std::printf("%-34s %12.*f %12.*f %-6s %8.3f\n", what, decimals, program, decimals, bare, unit,
                program / bare);
}

struct MainWindowMemory
{
    double program, bareForm, bareMainForm;
};

// The median peak memory of the program up to its main window's first frame,
// of the bare form and of the bare main form (given the size the main window
// had) up to their own, alternating; nothing if one fails.
std::optional<MainWindowMemory> mainWindowMemory(const std::string &program,
                                                 const std::string &bareForm,
                                                 const std::string &bareMainForm, int runs)
{
    constexpr int MainWindow = 2; // after the start-up screen
    std::vector<double> memory[3];
    for (int i = 0; i < runs; ++i) {
        const auto ofProgram = runOnce(program, MainWindow);
        if (!ofProgram)
            return std::nullopt;
        const auto ofForm = runOnce(bareForm);
        const auto ofMainForm = runOnce(bareMainForm, 1, ofProgram->windowSize);
        if (!ofForm || !ofMainForm)
            return std::nullopt;
        memory[0].push_back(ofProgram->run.peakMegabytes);
        memory[1].push_back(ofForm->run.peakMegabytes);
        memory[2].push_back(ofMainForm->run.peakMegabytes);
    }
    return MainWindowMemory{median(memory[0]), median(memory[1]), median(memory[2])};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PROGRAM BARE BARE_FORM BARE_MAIN_FORM [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string programs[2] = {argv[1], argv[2]};
    const std::string bareForm = argv[3];
    const std::string bareMainForm = argv[4];
    const int runs = argc > 5 ? std::atoi(argv[5]) : 21;

    std::vector<double> times[2], memory[2];
    runOnce(programs[0]); // warm the caches for both
    runOnce(programs[1]);
    for (int i = 0; i < runs; ++i) {
        for (int p = 0; p < 2; ++p) {
            const auto run = runOnce(programs[p]);
            if (!run) {
                std::fprintf(stderr, "%s did not reach its first frame\n", programs[p].c_str());
                return 1;
            }
            times[p].push_back(run->run.milliseconds);
            memory[p].push_back(run->run.peakMegabytes);
        }
    }

    std::printf("%d runs each, alternating; medians\n", runs);
    std::printf("%-34s %12s %12s %-6s %8s\n", "", "program", "bare window", "", "ratio");
    printRow("start to first frame", median(times[0]), median(times[1]), "ms", 1);
    printRow("peak resident memory", median(memory[0]), median(memory[1]), "MB", 1);
    const auto counted = instructions(programs[0]);
    const auto bareCounted = instructions(programs[1]);
    if (counted && bareCounted)
        printRow("instructions to first frame", *counted / 1e6, *bareCounted / 1e6, "M", 2);
    else
        std::printf("instructions: valgrind not available\n");

    const auto shown = mainWindowMemory(programs[0], bareForm, bareMainForm, runs);
    if (!shown) {
        std::printf("the main window or a bare form did not reach its first frame\n");
        return 0;
    }
    std::printf("\n%-34s %12s %12s %-6s %8s\n", "", "program", "bare form", "", "ratio");
    printRow("peak memory, main window shown", shown->program, shown->bareForm, "MB", 1);
    std::printf("\n%-34s %12s %12s %-6s %8s\n", "", "program", "its form, bare", "", "ratio");
    printRow("peak memory, main window shown", shown->program, shown->bareMainForm, "MB", 1);
    return 0;
}
