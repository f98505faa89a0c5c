// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of any program on Qt's core, for the command-line benchmark: it
// loads Qt Core and what Qt Core loads, makes one QString of its argument and
// prints it, as little as a command can do.
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    const QString word = QString::fromLocal8Bit(argc > 1 ? argv[1] : argv[0]);
    std::puts(qPrintable(word));
    return 0;
}
