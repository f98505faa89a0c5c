// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' entry (ui/program/window_part.h): their library's on Windows,
// their executable's elsewhere.
#include "ui/program/command_line.h"
#include "ui/program/program.h"
#include "ui/program/window_part.h"
#include "ui/toolkit/application.h"

#include <QApplication>

#include <type_traits>

extern "C" Q_DECL_EXPORT int orbekRunWindows(int &argc, char **argv)
{
    static_assert(std::is_same_v<decltype(&orbekRunWindows), windowPart::Entry>);
    QApplication app(argc, argv);
    toolkit::prepareFonts(); // Qt's texts in German follow with the main window
    if (const auto status = commandLine::rejectUnknown(QApplication::arguments()))
        return *status;
    Program program;
    return QApplication::exec();
}
