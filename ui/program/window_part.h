// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windows are a part of their own, which brings Qt's Gui and Widgets with
// it: the program starts it only when a window is to be shown, so that its
// commands start on Qt's core alone. On Windows it is a library the
// executable opens; elsewhere an executable (ui/program/program_files.h).
namespace windowPart {

// The windows' one entry: makes the QApplication, shows the windows and runs
// them until the program ends; gives the exit status.
using Entry = int (*)(int &argc, char **argv);
inline constexpr char EntryName[] = "orbekRunWindows";

// Starts the windows: opens the library beside the executable and runs its
// entry, or replaces the process with the windows' executable; an error on
// standard error and status 1 if that fails.
int run(int &argc, char **argv);

} // namespace windowPart
