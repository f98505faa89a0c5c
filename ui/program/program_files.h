// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's parts on Linux, found from the folder of the running
// executable, on the C library alone: the program uses them before it loads
// any of Qt. A command (or --help, --version, Qt's options) goes to the
// command line's library, which brings Qt's core; a window to the windows'
// executable, which brings Qt's Gui and Widgets. So neither carries the
// other's code and libraries, and a plain start loads Qt once.
namespace programFiles {

// The command line library's one entry: what a start with arguments runs
// (ui/program/command_line.h); gives the exit status.
using CommandLineEntry = int (*)(int &argc, char **argv);
inline constexpr char CommandLineEntryName[] = "orbekRunCommandLine";

// The environment variables that name a window system for Qt.
inline constexpr const char *WindowSystemVariables[]
    = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Whether one of them is set.
bool windowSystemNamed();

// Replaces the process with the windows' executable, the arguments as they
// are (the first one too: Qt names the windows' class after it). Returns
// only if that fails, with status 1 after an error on standard error.
int startWindows(char **argv);

// Opens the command line's library and runs its entry; status 1 after an
// error on standard error if it cannot be opened.
int runCommandLine(int &argc, char **argv);

// For the windows' executable: its process goes by the program's name (in ps,
// killall, a task manager), as it did before it replaced the program.
void takeProgramName();

} // namespace programFiles
