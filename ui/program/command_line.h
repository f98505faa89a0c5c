// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <optional>

// The program's command line. -h/--help and -v/--version answer on standard
// output and end the program before a window system is needed, and so does a
// command word as the first argument (cli/: calc, info, ...). Qt's own
// options (-platform, -style, ...) are QApplication's: it takes them out of
// the arguments, and whatever is left that the program does not know is an
// error. Both functions give the exit status when the program is to end.
namespace commandLine {

// Before QApplication is made, on Qt's core alone: 0 after printing the help
// or the version, a command's status after running it, and, where no window
// system is named (no DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM or
// -platform), what rejectUnknown says. Nothing when the windows are to open.
std::optional<int> answerWithoutWindow(int &argc, char *argv[]);

// The program with its arguments: what answerWithoutWindow answers, else the
// windows (ui/program/window_part.h); gives the exit status.
int runProgram(int &argc, char *argv[]);

// The arguments QApplication left: 2 after an error on standard error for an
// unknown option or any argument. --help-all, which lists Qt's own options
// too, prints them and ends the program here.
std::optional<int> rejectUnknown(const QStringList &arguments);

} // namespace commandLine
