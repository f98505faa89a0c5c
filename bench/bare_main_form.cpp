// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's floor for the main window: its very form (menus, frames,
// options, fields and buttons as the form file lays them out) in a bare
// QMainWindow of the size the program gave its window (BARE_FORM_SIZE, as
// "390x336"), with none of the program's code, fonts or translations.
#include "ui_main_window.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    Ui::Main form;
    form.setupUi(&window);
    const QList<QByteArray> size = qgetenv("BARE_FORM_SIZE").split('x');
    if (size.size() == 2)
        window.setFixedSize(size[0].toInt(), size[1].toInt());
    window.show();
    return QApplication::exec();
}
