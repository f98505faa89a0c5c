// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windows are a library of their own, which brings Qt's Gui and Widgets
// with it: the program opens it only when a window is to be shown, so that
// its commands start on Qt's core alone.
namespace windowPart {

// The library's one entry: makes the QApplication, shows the windows and
// runs them until the program ends; gives the exit status.
using Entry = int (*)(int &argc, char **argv);
inline constexpr char EntryName[] = "orbekRunWindows";

// Opens the library beside the executable (where the build and the install
// put it) and runs its entry; an error on standard error and status 1 if
// it cannot be opened.
int run(int &argc, char **argv);

} // namespace windowPart
