// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program/program_files.h"

#include "calc/program_info.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace programFiles {

namespace {

// A path in the running executable's folder. ORBEK_CLI_LIBRARY and
// ORBEK_GUI_EXECUTABLE are the installed parts' paths from that folder, set by
// the build; the build tree keeps the windows' executable beside the program
// as ORBEK_GUI_NAME. In plain C buffers: the program's start loads no C++
// library it would not use.
struct Path
{
    char text[PATH_MAX];
};

Path inProgramFolder(const char *relative)
{
    Path executable{};
    const ssize_t length = readlink("/proc/self/exe", executable.text, sizeof executable.text - 1);
    if (length > 0)
        executable.text[length] = '\0';
    const char *folderEnd = length > 0 ? std::strrchr(executable.text, '/') : nullptr;
    const int folderLength = folderEnd ? int(folderEnd - executable.text) : 0;
    Path path{};
    std::snprintf(path.text, sizeof path.text, "%.*s/%s", folderLength, executable.text, relative);
    return path;
}

Path windowsExecutable()
{
    const Path installed = inProgramFolder(ORBEK_GUI_EXECUTABLE);
    return access(installed.text, X_OK) == 0 ? installed : inProgramFolder(ORBEK_GUI_NAME);
}

int failed(const char *what, const char *why)
{
    std::fprintf(stderr, "%s: %s: %s\n", program::Command, what, why);
    return 1;
}

} // namespace

bool windowSystemNamed()
{
    for (const char *variable : WindowSystemVariables) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
}

int startWindows(char **argv)
{
    execv(windowsExecutable().text, argv);
    return failed("Die Fenster lassen sich nicht starten", std::strerror(errno));
}

int runCommandLine(int &argc, char **argv)
{
    void *library = dlopen(inProgramFolder(ORBEK_CLI_LIBRARY).text, RTLD_LAZY | RTLD_LOCAL);
    const auto entry
        = library ? reinterpret_cast<CommandLineEntry>(dlsym(library, CommandLineEntryName))
                  : nullptr;
    if (!entry)
        return failed("Die Befehle lassen sich nicht laden", dlerror());
    return entry(argc, argv);
}

void takeProgramName()
{
    prctl(PR_SET_NAME, program::Command);
}

} // namespace programFiles
