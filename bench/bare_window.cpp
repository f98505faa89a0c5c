// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's floor for the start-up benchmark: one small window with one
// label, as plain as a Qt Widgets program gets.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("ORBEK-PRK 95"));
    window.resize(301, 238);
    window.show();
    return QApplication::exec();
}
