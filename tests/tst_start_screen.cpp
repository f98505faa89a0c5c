// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up screen: what its load leaves, its tick step, and a real start
// that hands over to the main window once.
#include "calc/program_info.h"
#include "ui/main_window/main_window.h"
#include "ui/program/program.h"
#include "ui/start_screen/start_screen.h"
#include "ui/toolkit/stacking.h"
#include "ui/toolkit/twips.h"
#include "window_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QWindow>

using fixture::child;

class TestStartScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadLeavesScreenReady();
    void captionsWholeAndApart();
    void tickStep();
    void realStartHandsOverOnce();
    void stayOnTopKeepsPlace();

private:
    // The font files the process has mapped (Linux: FreeType maps each face's
    // file while Qt keeps the face); empty elsewhere.
    static QSet<QString> mappedFontFiles()
    {
        QSet<QString> files;
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return files;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
            if (path.endsWith(u".ttf", Qt::CaseInsensitive)
                || path.endsWith(u".otf", Qt::CaseInsensitive))
                files.insert(path);
        }
        return files;
    }

    static QList<MainWindow *> mainWindows()
    {
        QList<MainWindow *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *main = qobject_cast<MainWindow *>(widget))
                found << main;
        }
        return found;
    }
};

void TestStartScreen::init()
{
    StartZaehler = 0;
}

void TestStartScreen::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestStartScreen::loadLeavesScreenReady()
{
    StartScreen start;
    QVERIFY(start.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&start));

    QCOMPARE(start.size(), QSize(301, 238)); // 4515 × 3570 twips
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint centred((screen.width() - start.width()) / 2,
                         (screen.height() - start.height()) / 2);
    QVERIFY2((start.pos() - centred).manhattanLength() <= 2, "centred, up to rounding of twips");
    QVERIFY(start.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(start.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(start.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    QCOMPARE(child<QFrame>(start, "rand")->geometry(), start.rect());
    QCOMPARE(child<QFrame>(start, "rand")->lineWidth(), 2);
    QCOMPARE(child(start, "Image1")->geometry(), QRect(44, 8, 32, 32));
    QCOMPARE(child(start, "orbek")->geometry(), QRect(110, 134, 89, 89));
    QCOMPARE(child<QLabel>(start, "A_Prog_nr")->text(), QString::fromUtf8(program::Version));

    auto *timer = start.findChild<QTimer *>(QStringLiteral("Zeit1"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 500);
    QVERIFY(mainWindows().isEmpty());
}

void TestStartScreen::captionsWholeAndApart()
{
    StartScreen start;
    auto *name = child<QLabel>(start, "Prog_name");
    auto *version = child<QLabel>(start, "A_Prog_nr");
    QCOMPARE(name->font().pointSize(), 24);
    QVERIFY(name->font().bold() && name->font().italic());

    const QRect inside = start.rect().adjusted(2, 2, -2, -2); // within the frame
    for (QLabel *label : {name, version}) {
        const QRect text(label->pos(), label->sizeHint());
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        QVERIFY2(inside.contains(text), qPrintable(label->objectName()));
    }
    const int nameTextEnd = name->x() + name->fontMetrics().boundingRect(name->text()).right();
    QVERIFY(version->x() > nameTextEnd);
}

void TestStartScreen::tickStep()
{
    StartScreen start;
    auto *timer = start.findChild<QTimer *>(QStringLiteral("Zeit1"));
    timer->stop(); // the test ticks by hand
    QSignalSpy timeUp(&start, &StartScreen::timeUp);

    start.tick();
    start.tick();
    QCOMPARE(StartZaehler, 2);
    QVERIFY(start.isVisible());
    QCOMPARE(timeUp.size(), 0);

    start.tick();
    QCOMPARE(StartZaehler, 3);
    QVERIFY(!start.isVisible());
    QVERIFY(!timer->isActive());
    QCOMPARE(timeUp.size(), 1);
    QVERIFY(mainWindows().isEmpty()); // opening it is the program's part
}

void TestStartScreen::realStartHandsOverOnce()
{
    QElapsedTimer clock;
    clock.start();
    Program program;
    QPointer<QWidget> start = QApplication::topLevelWidgets().value(0);
    QVERIFY(qobject_cast<StartScreen *>(start));
    QVERIFY(QTest::qWaitForWindowExposed(start));
    const QSet<QString> startFonts = mappedFontFiles();
    QTRY_COMPARE_WITH_TIMEOUT(mainWindows().size(), 1, 10000);
    qInfo("main window opened after %lld ms", static_cast<long long>(clock.elapsed()));
    QCOMPARE(program.mainWindow(), mainWindows().first());
    QVERIFY(program.mainWindow()->isVisible());

    // The screen, its timer and its pictures are gone: no further tick can come.
    QVERIFY(start.isNull());
    QCOMPARE(StartZaehler, 3);

    // ... and so is the face of its name, which the main window does not use.
    QVERIFY(QTest::qWaitForWindowExposed(program.mainWindow()));
    if (!startFonts.isEmpty()) {
        QVERIFY2(!(startFonts - mappedFontFiles()).isEmpty(),
                 qPrintable(QStringList(startFonts.values()).join(u", ")));
    }
}

void TestStartScreen::stayOnTopKeepsPlace()
{
    QWidget notShown;
    toolkit::stayOnTop(&notShown);
    QVERIFY(!notShown.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!notShown.isVisible());

    QWidget window;
    window.setGeometry(120, 90, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.geometry();
    toolkit::stayOnTop(&window);
    QVERIFY(window.isVisible());
    QCOMPARE(window.geometry(), before);
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

ORBEK_WINDOW_TEST_MAIN(TestStartScreen)
#include "tst_start_screen.moc"
