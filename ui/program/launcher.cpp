// SPDX-License-Identifier: GPL-3.0-or-later
// The program as it starts on Linux (ui/program/program_files.h): a plain
// start on a window system goes straight to the windows; anything else to the
// command line, which answers or, for Qt's options, hands over to the windows.
#include "ui/program/program_files.h"

int main(int argc, char *argv[])
{
    if (argc == 1 && programFiles::windowSystemNamed())
        return programFiles::startWindows(argv);
    return programFiles::runCommandLine(argc, argv);
}
