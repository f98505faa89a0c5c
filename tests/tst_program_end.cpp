// SPDX-License-Identifier: GPL-3.0-or-later
// Every way out of the program ends it at once with exit status 0, asking
// nothing. Each case runs the real event loop, as the program does.
#include "ui/main_window/main_window.h"
#include "window_fixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

class TestProgramEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsAtOnce_data();
    void endsAtOnce();
};

using Action = std::function<void(MainWindow &)>;
Q_DECLARE_METATYPE(Action)

template<typename T = QWidget>
static T *child(MainWindow &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}

static void pressOn(MainWindow &window, const char *control, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = child(window, control);
    target->setFocus();
    QTest::keyClick(target, key, modifiers);
}

void TestProgramEnd::endsAtOnce_data()
{
    QTest::addColumn<Action>("action");
    QTest::newRow("Ende clicked") << Action(
        [](MainWindow &w) { QTest::mouseClick(child(w, "Befehl2"), Qt::LeftButton); });
    QTest::newRow("Enter on Ende")
        << Action([](MainWindow &w) { pressOn(w, "Befehl2", Qt::Key_Return); });
    QTest::newRow("Space on Ende")
        << Action([](MainWindow &w) { pressOn(w, "Befehl2", Qt::Key_Space); });
    QTest::newRow("Esc in a field") << Action([](MainWindow &w) {
        QTest::keyClicks(child(w, "E_Hea"), QStringLiteral("16"));
        pressOn(w, "E_Hea", Qt::Key_Escape);
    });
    QTest::newRow("Esc on an option")
        << Action([](MainWindow &w) { pressOn(w, "O_cap", Qt::Key_Escape); });
    QTest::newRow("Ctrl+E in a field") << Action([](MainWindow &w) {
        QTest::keyClicks(child(w, "E_Cyl"), QStringLiteral("1024"));
        pressOn(w, "E_Cyl", Qt::Key_E, Qt::ControlModifier);
    });
    QTest::newRow("Ctrl+E on Berechnen")
        << Action([](MainWindow &w) { pressOn(w, "Befehl1", Qt::Key_E, Qt::ControlModifier); });
    QTest::newRow("Datei menu, Ende") << Action([](MainWindow &w) {
        QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
        QMenu *menu = child<QMenu>(w, "M_Datei");
        if (QTest::qWaitForWindowExposed(menu))
            QTest::keyClick(menu, Qt::Key_E);
    });
    QTest::newRow("close box") << Action([](MainWindow &w) { w.close(); });
}

void TestProgramEnd::endsAtOnce()
{
    QFETCH(Action, action);
    // Only where a line edit takes Ctrl+E for itself (X11) does the field case
    // show that the window's shortcut wins.
    const bool fieldTakesCtrlE = QKeySequence::keyBindings(QKeySequence::MoveToEndOfLine)
                                     .contains(QKeySequence(Qt::ControlModifier | Qt::Key_E));
    if (QTest::currentDataTag() == QByteArrayLiteral("Ctrl+E in a field") && !fieldTakesCtrlE)
        QSKIP("this platform binds nothing to Ctrl+E in a line edit: see tst_program_end_x11");
    fixture::DialogWatch dialogs;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const int NotEnded = 99;
    QTimer::singleShot(0, &window, [&] { action(window); });
    QTimer::singleShot(5000, &window, [] { QCoreApplication::exit(NotEnded); });
    QCOMPARE(QApplication::exec(), 0);

    QVERIFY(!window.isVisible());
    QVERIFY2(dialogs.unexpected.isNull(), qPrintable(dialogs.unexpected));
}

ORBEK_WINDOW_TEST_MAIN(TestProgramEnd)
#include "tst_program_end.moc"
