// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"
#include "program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    toolkit::prepareApplication(app);
    Program program;
    return QApplication::exec();
}
