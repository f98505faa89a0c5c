// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"
#include "start_screen.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    toolkit::prepareApplication(app);

    // The start-up screen opens the main window when its time is up.
    StartScreen start;
    return QApplication::exec();
}
