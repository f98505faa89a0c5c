// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program/command_line.h"

// A command, the help or the version answer on Qt's core; only the windows
// need the rest of Qt, which comes with their library.
int main(int argc, char *argv[])
{
    return commandLine::runProgram(argc, argv);
}
