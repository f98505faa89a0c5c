// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's floor for a form like the main window, for the start-up
// benchmark's memory: five labels, five line edits and two buttons, as plain
// as a Qt Widgets form gets.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto *grid = new QGridLayout(&window);
    constexpr int Fields = 5;
    for (int row = 0; row < Fields; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("Wert %1").arg(row + 1)), row, 0);
        grid->addWidget(new QLineEdit, row, 1);
    }
    grid->addWidget(new QPushButton(QStringLiteral("Berechnen")), Fields, 0);
    grid->addWidget(new QPushButton(QStringLiteral("Ende")), Fields, 1);
    window.show();
    return QApplication::exec();
}
