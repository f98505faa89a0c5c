// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the command line's library (ui/program/program_files.h).
#include "ui/program/command_line.h"
#include "ui/program/program_files.h"

#include <QtGlobal>

#include <type_traits>

extern "C" Q_DECL_EXPORT int orbekRunCommandLine(int &argc, char **argv)
{
    static_assert(std::is_same_v<decltype(&orbekRunCommandLine), programFiles::CommandLineEntry>);
    return commandLine::runProgram(argc, argv);
}
