// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' executable (ui/program/program_files.h): the entry a library
// would have (ui/program/window_main.cpp), as a program.
#include "ui/program/program_files.h"

extern "C" int orbekRunWindows(int &argc, char **argv);

int main(int argc, char *argv[])
{
    programFiles::takeProgramName();
    return orbekRunWindows(argc, argv);
}
