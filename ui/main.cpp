// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program/command_line.h"
#include "ui/program/program.h"
#include "ui/toolkit/application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const auto status = commandLine::answerWithoutWindow(argc, argv))
        return *status;
    QApplication app(argc, argv);
    toolkit::prepareApplication(app);
    if (const auto status = commandLine::rejectUnknown(QApplication::arguments()))
        return *status;
    Program program;
    return QApplication::exec();
}
