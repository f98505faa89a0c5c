// SPDX-License-Identifier: GPL-3.0-or-later
// Memory benchmark: opens and closes the About box over the main window again
// and again, as a user does, and prints the resident memory after 1, 100, 600
// and 1000 openings, and the part of it that the heap holds in use. Repeated
// openings should cost nothing lasting.
// Usage: bench_about_box_memory (on any platform; QT_QPA_PLATFORM=offscreen works)
#include "ui/about_box/about_box.h"
#include "ui/main_window/main_window.h"
#include "ui/toolkit/application.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <malloc.h>

namespace {

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("VmRSS:\\s*(\\d+) kB"))
                           .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024 : -1;
}

double heapInUseMegabytes()
{
    return mallinfo2().uordblks / (1024.0 * 1024.0);
}

void printRow(int openings)
{
    std::printf("%-10d %12.1f %12.2f\n", openings, residentMegabytes(), heapInUseMegabytes());
}

void openAboutBox(QWidget *owner)
{
    AboutBox box(owner);
    box.show();
    if (!QTest::qWaitForWindowExposed(&box))
        qFatal("the About box was not shown");
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    toolkit::prepareApplication(app);
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the main window was not shown");

    std::printf("%-10s %12s %12s\n", "openings", "resident MB", "heap MB");
    printRow(0);
    int opened = 0;
    for (const int until : {1, 100, 600, 1000}) {
        for (; opened < until; ++opened)
            openAboutBox(&window);
        printRow(opened);
    }
    return 0;
}
