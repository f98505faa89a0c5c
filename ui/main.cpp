// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    toolkit::prepareApplication(app);

    MainWindow window;
    window.show();
    return QApplication::exec();
}
