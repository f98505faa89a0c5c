// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user meets it: real keys, real mouse moves, the real
// message box, on the offscreen platform.
#include "calc/numbers.h"
#include "ui/main_window/main_window.h"
#include "ui/toolkit/twips.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTableWidget>

#include <map>

class TestMainWindow : public fixture::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void startsReadyForInput();
    void calculationKeys_data();
    void calculationKeys();
    void failureShowsMessageBox();
    void coloursFollowTheLastRun();
    void writtenResultShowsItsStart();
    void longPasteIsReadWhole_data();
    void longPasteIsReadWhole();
    void hintLine_data();
    void hintLine();
    void hintLineFollowsTheFocus_data();
    void hintLineFollowsTheFocus();
    void captionsFit();
    void screenReaderNames_data();
    void screenReaderNames();
    void tabOrder();
    void qtTextsAreGerman();
    void suggestedGeometryIsCalculated();

private:
    // Reads the colour from the field's palette, so no painting is needed to see how a run marked
    // it.
    QColor textColour(const char *field) const
    {
        return child<QLineEdit>(field)->palette().color(QPalette::Text);
    }
};

const QColor Blue(0, 0, 255);

void TestMainWindow::startsReadyForInput()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("ORBEK-PlattenRechner"));
    for (const char *field : {"E_Cyl", "E_Hea", "E_Sec", "E_Cap", "E_Cap_mb"})
        QVERIFY2(child<QLineEdit>(field)->text().isEmpty(), field);
    // Other tests depend on these defaults. calculationKeys() for instance never picks a mode or a
    // unit before it expects a capacity.
    QVERIFY(child<QRadioButton>("O_cap")->isChecked());
    QVERIFY(child<QRadioButton>("O_MB")->isChecked());
    QVERIFY(!child<QRadioButton>("O_cyl")->isChecked());
    QVERIFY(child<QLabel>("hilfe")->text().isEmpty());
    // tabOrder() starts counting from this focus without setting it.
    QCOMPARE(QApplication::focusWidget(), child("E_Cyl"));
    QCOMPARE(textColour("E_Cap"), QColor(Qt::black));

    // Equal minimum and maximum sizes fix the window's size, which is why it has a minimise button
    // but no maximise button.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!m_window->windowIcon().isNull());
    QCOMPARE(m_window->pos(), toolkit::centredPosition({5970, 5835}));
}

void TestMainWindow::calculationKeys_data()
{
    QTest::addColumn<QString>("focus");
    // The key is stored with its modifiers, since the Enter of the keypad is a key of its own,
    // Key_Enter with KeypadModifier, and not Key_Return.
    QTest::addColumn<QKeyCombination>("key");

    QTest::newRow("Enter in a field") << "E_Sec" << QKeyCombination(Qt::Key_Return);
    QTest::newRow("keypad Enter") << "E_Cyl" << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter);
    QTest::newRow("Enter on an option") << "O_cap" << QKeyCombination(Qt::Key_Return);
    QTest::newRow("Enter on Berechnen") << "Befehl1" << QKeyCombination(Qt::Key_Return);
    QTest::newRow("Space on Berechnen") << "Befehl1" << QKeyCombination(Qt::Key_Space);
    QTest::newRow("Ctrl+B in a field")
        << "E_Hea" << QKeyCombination(Qt::ControlModifier, Qt::Key_B);
    // The shortcut has to calculate even while the other button has the focus, and must not
    // trigger that button.
    QTest::newRow("Ctrl+B on Ende") << "Befehl2" << QKeyCombination(Qt::ControlModifier, Qt::Key_B);
}

void TestMainWindow::calculationKeys()
{
    QFETCH(QString, focus);
    QFETCH(QKeyCombination, key);

    type("E_Cyl", "1024");
    // From here on the digits go to whichever control has the focus. The result is therefore right
    // only if Tab leads from cylinders to heads to sectors.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("16"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("63"));

    QWidget *target = m_window->findChild<QWidget *>(focus);
    target->setFocus();
    QTest::keyClick(target, key.key(), key.keyboardModifiers());

    // 1024 * 16 * 63 * 512 is 528,482,304 bytes, and divided by 1,048,576 that is 504 MB. One run
    // fills both capacity fields, whichever unit is selected.
    QCOMPARE(child<QLineEdit>("E_Cap")->text(), QStringLiteral("528482304"));
    QCOMPARE(child<QLineEdit>("E_Cap_mb")->text(), QStringLiteral("504"));
    QCOMPARE(textColour("E_Cap"), Blue);
    QCOMPARE(textColour("E_Cap_mb"), Blue);
}

void TestMainWindow::failureShowsMessageBox()
{
    // The answer has to be set up first: the box appears during the keystroke on the next line,
    // and what it showed is read straight after. The fields of the new window are empty, so the
    // run stops at the cylinders.
    m_dialogs->expectMessageBox(Qt::Key_Return);
    QTest::keyClick(child("E_Cyl"), Qt::Key_Return);

    const auto &box = m_dialogs->seen;
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("ORBEK-PRK"));
    QCOMPARE(box.text, QStringLiteral("Fehler beim Cylinder-Wert!\nBerechnung abgebrochen!"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(box.accessibleText, box.text);
    // No modal box may be left open, or it would block the window for everything that follows.
    QVERIFY(!QApplication::activeModalWidget());

    // The run had cleared and marked both capacity fields before it failed.
    QCOMPARE(textColour("E_Cap"), Blue);
    QCOMPARE(textColour("E_Cap_mb"), Blue);
}

void TestMainWindow::coloursFollowTheLastRun()
{
    const QColor normal = QApplication::palette().color(QPalette::WindowText);
    typeGeometry("2", "4", "1");
    QTest::mouseClick(child("Befehl1"), Qt::LeftButton);
    // 2 * 4 * 1 sectors of 512 bytes are 4,096 bytes. The second run below goes the other way and
    // has to arrive at 2 cylinders again.
    QCOMPARE(child<QLineEdit>("E_Cap")->text(), QStringLiteral("4096"));
    QCOMPARE(textColour("E_Cap"), Blue);
    QCOMPARE(textColour("E_Cyl"), normal);

    // Cylinders from the bytes just written: they are read now, so normal again.
    QTest::mouseClick(child("O_cyl"), Qt::LeftButton);
    QTest::mouseClick(child("O_B"), Qt::LeftButton);
    QCOMPARE(textColour("E_Cap"), Blue); // a new choice changes nothing yet
    QTest::mouseClick(child("Befehl1"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("E_Cyl")->text(), QStringLiteral("2"));
    QCOMPARE(textColour("E_Cyl"), Blue);
    QCOMPARE(textColour("E_Cap"), normal);
    // The second run worked with bytes and neither read nor wrote the megabytes, so that field
    // keeps the mark of the first run.
    QCOMPARE(textColour("E_Cap_mb"), Blue);
}

void TestMainWindow::writtenResultShowsItsStart()
{
    QTest::mouseClick(child("O_cyl"), Qt::LeftButton);
    type("E_Hea", "16");
    type("E_Sec", "63");
    // Megabytes are the unit selected at the start. 1 MB is 1,048,576 bytes, and divided by 16 *
    // 63 * 512 = 516,096 that gives 2.0317..., a number with enough digits to overflow the field.
    type("E_Cap_mb", "1");
    QTest::keyClick(child("E_Cap_mb"), Qt::Key_Return);

    auto *cylinders = child<QLineEdit>("E_Cyl");
    const QString result = QStringLiteral("2.0317460317460316");
    QCOMPARE(cylinders->text(), result);
    // The rest of the test depends on this. A result that fits its field would show its start
    // wherever the cursor stood.
    QVERIFY2(cylinders->fontMetrics().horizontalAdvance(result) > cylinders->contentsRect().width(),
             "the result must be wider than its field");
    QCOMPARE(cylinders->cursorPosition(), 0);
    // A line edit scrolls to its cursor when painted: the first digit is then
    // at the left edge of the text area.
    cylinders->grab();
    const int cursorX = cylinders->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    // The few pixels allow for the margin between the field's edge and its text.
    QVERIFY2(cursorX < cylinders->contentsRect().left() + 4,
             qPrintable(QStringLiteral("cursor at x %1").arg(cursorX)));

    // A screen reader and the clipboard still get the whole text.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(cylinders);
    QCOMPARE(accessible->text(QAccessible::Value), result);
    QCOMPARE(accessible->textInterface()->cursorPosition(), 0);
    cylinders->selectAll();
    cylinders->copy();
    QCOMPARE(QApplication::clipboard()->text(), result);
}

void TestMainWindow::longPasteIsReadWhole_data()
{
    // Each row names the field that gets the long text, the mode and unit to select, and the field
    // where the result appears.
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("result");

    const auto row = [](const char *name, const char *pasted, const char *mode, const char *unit,
                        const char *result) {
        QTest::newRow(name) << QString::fromLatin1(pasted) << QString::fromLatin1(mode)
                            << QString::fromLatin1(unit) << QString::fromLatin1(result);
    };
    row("cylinders", "E_Cyl", "O_cap", "O_MB", "E_Cap");
    row("heads", "E_Hea", "O_cap", "O_MB", "E_Cap");
    row("sectors", "E_Sec", "O_cap", "O_MB", "E_Cap");
    row("bytes", "E_Cap", "O_cyl", "O_B", "E_Cyl");
    row("megabytes", "E_Cap_mb", "O_cyl", "O_MB", "E_Cyl");
}

// More than the 32767 characters a line edit keeps by default, pasted with
// Ctrl+V: the calculation reads the digits at its end.
void TestMainWindow::longPasteIsReadWhole()
{
    QFETCH(QString, pasted);
    QFETCH(QString, mode);
    QFETCH(QString, unit);
    QFETCH(QString, result);

    // All five values describe the same disk, so any of them can be pasted and any other one
    // expected as the result.
    const std::map<QString, QString> disk{{QStringLiteral("E_Cyl"), QStringLiteral("1024")},
                                          {QStringLiteral("E_Hea"), QStringLiteral("16")},
                                          {QStringLiteral("E_Sec"), QStringLiteral("63")},
                                          {QStringLiteral("E_Cap"), QStringLiteral("528482304")},
                                          {QStringLiteral("E_Cap_mb"), QStringLiteral("504")}};
    for (const auto &[name, value] : disk) {
        // Everything except the pasted field and the result is typed in. This includes the
        // capacity in the unit that is not selected, which has no influence on the calculation.
        if (name != pasted && name != result)
            QTest::keyClicks(m_window->findChild<QLineEdit *>(name), value);
    }
    QTest::mouseClick(m_window->findChild<QRadioButton *>(mode), Qt::LeftButton);
    QTest::mouseClick(m_window->findChild<QRadioButton *>(unit), Qt::LeftButton);

    // Leading zeros do not change the value. If the text were cut at 32767 characters, only zeros
    // would be left and the result would be wrong.
    const QString text = QString(40000, QLatin1Char('0')) + disk.at(pasted);
    QApplication::clipboard()->setText(text);
    auto *field = m_window->findChild<QLineEdit *>(pasted);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // Checked before calculating, so a shortened paste is told apart from a wrong calculation.
    QCOMPARE(field->text().size(), text.size());
    QTest::keyClick(field, Qt::Key_Return);

    QCOMPARE(m_window->findChild<QLineEdit *>(result)->text(), disk.at(result));
}

void TestMainWindow::hintLine_data()
{
    // The controls the mouse visits in turn. Where a row has more than one, the first sets a hint
    // and the later ones show whether it is kept or cleared.
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("hint");

    const auto path = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *name : names)
            list << QString::fromLatin1(name);
        return list;
    };
    const QString heads = QStringLiteral("Anzahl der Köpfe (Heads) der Festplatte");
    QTest::newRow("cylinders field")
        << path({"E_Cyl"}) << QStringLiteral("Anzahl der Zylinder (Cylinders) der Festplatte");
    QTest::newRow("heads field") << path({"E_Hea"}) << heads;
    QTest::newRow("sectors field")
        << path({"E_Sec"}) << QStringLiteral("Anzahl der Sektoren (Sectors) der Festplatte");
    QTest::newRow("bytes field") << path({"E_Cap"})
                                 << QStringLiteral("Kapazität (Capacity) der Festplatte (in Byte)");
    QTest::newRow("megabytes field")
        << path({"E_Cap_mb"})
        << QStringLiteral("Kapazität (Capacity) der Festplatte (in Megabyte (MB))");
    QTest::newRow("mode frame") << path(
        {"Rahmen4"}) << QStringLiteral("Wählen Sie den Parameter den Sie berechnen möchten");
    QTest::newRow("unit frame") << path(
        {"Rahmen5"}) << QStringLiteral("Wählen Sie Eingabeeinheit für die Kapazität (Capacity)");
    // Of the places visited after the heads field, the window's bare surface is the one that
    // empties the line. Labels, options, buttons and the other frames leave the last hint
    // standing.
    QTest::newRow("bare window clears") << path({"E_Hea", "surface"}) << QString();
    QTest::newRow("label keeps") << path({"E_Hea", "Bezeichnung2"}) << heads;
    QTest::newRow("option keeps") << path({"E_Hea", "O_Sec"}) << heads;
    QTest::newRow("unit option keeps") << path({"E_Hea", "O_B"}) << heads;
    QTest::newRow("button keeps") << path({"E_Hea", "Befehl1", "Befehl2"}) << heads;
    QTest::newRow("parameter frame keeps") << path({"E_Hea", "Rahmen3"}) << heads;
    // The line's own label is among them: moving onto the hint to read it must not change it.
    QTest::newRow("hint frame keeps") << path({"E_Hea", "Rahmen1", "hilfe"}) << heads;
}

void TestMainWindow::hintLine()
{
    QFETCH(QStringList, path);
    QFETCH(QString, hint);

    for (const QString &name : path) {
        QWidget *widget = m_window->findChild<QWidget *>(name);
        // The point has to lie on the widget itself and not on a child covering it, which matters
        // for frames full of controls. It is mapped to window coordinates because the move is sent
        // to the window.
        const QPoint at = widget->mapTo(m_window.get(), fixture::ownSurfacePoint(widget));
        QTest::mouseMove(m_window.get(), at);
        // Makes sure the mouse really met the control that was meant; otherwise a kept hint would
        // prove nothing.
        QCOMPARE(m_window->childAt(at), widget);
    }
    QCOMPARE(child<QLabel>("hilfe")->text(), hint);
}

void TestMainWindow::hintLineFollowsTheFocus_data()
{
    QTest::addColumn<int>("tabs"); // from E_Cyl
    QTest::addColumn<QString>("hint");
    const QString megabytes
        = QStringLiteral("Kapazität (Capacity) der Festplatte (in Megabyte (MB))");
    QTest::newRow("heads field") << 1 << QStringLiteral("Anzahl der Köpfe (Heads) der Festplatte");
    QTest::newRow("megabytes field") << 4 << megabytes;
    QTest::newRow("unit option: its frame's")
        << 5 << QStringLiteral("Wählen Sie Eingabeeinheit für die Kapazität (Capacity)");
    QTest::newRow("mode option: its frame's")
        << 6 << QStringLiteral("Wählen Sie den Parameter den Sie berechnen möchten");
    QTest::newRow("button keeps") << 7
                                  << QStringLiteral(
                                         "Wählen Sie den Parameter den Sie berechnen möchten");
    QTest::newRow("Shift+Tab back to the cylinders field")
        << -1 << QStringLiteral("Anzahl der Zylinder (Cylinders) der Festplatte");
}

// Tab from field to field shows each field's hint, as the mouse over it does.
void TestMainWindow::hintLineFollowsTheFocus()
{
    QFETCH(int, tabs);
    QCOMPARE(QApplication::focusWidget(), child("E_Cyl"));
    QCOMPARE(child<QLabel>("hilfe")->text(), QString()); // the focus at start shows none
    for (int i = 0; i < std::abs(tabs); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (tabs < 0)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTEST(child<QLabel>("hilfe")->text(), "hint");
}

// Every caption is shown whole in the font actually used, and every control
// lies whole inside its container (also at QT_SCALE_FACTOR=2).
void TestMainWindow::captionsFit()
{
    // The size hints below depend on the font. With a substitute font, the checks would say
    // nothing about the intended layout.
    QCOMPARE(QFontInfo(child("Befehl1")->font()).family(), QStringLiteral("Liberation Sans"));
    QVERIFY(QFontInfo(child("Befehl1")->font()).bold());
    QMenuBar *menuBar = m_window->menuBar();
    QCOMPARE(menuBar->font(), QApplication::font(menuBar)); // not the design's bold font

    // The search goes through all levels, so a control inside a frame is checked against that
    // frame and not only against the window.
    const auto widgets = m_window->centralWidget()->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        const QByteArray name = widget->objectName().toLatin1();
        QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()), name);
        if (qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)) {
            QVERIFY2(widget->width() >= widget->sizeHint().width(), name);
            QVERIFY2(widget->height() >= widget->sizeHint().height(), name);
        } else if (qobject_cast<const QGroupBox *>(widget)) {
            // A group box's minimum size hint allows for its title, so this is the check of its
            // caption.
            QVERIFY2(widget->width() >= widget->minimumSizeHint().width(), name);
        }
    }
    QVERIFY(m_window->rect().contains(m_window->centralWidget()->geometry()));
    // QRect::bottom() is the last row inside the rectangle. A menu bar 22 pixels high at y 0 has
    // its bottom at 21, so content starting at 22 touches it without overlapping and passes.
    QVERIFY(m_window->menuBar()->geometry().bottom() < m_window->centralWidget()->y());
    for (QAction *menu : menuBar->actions()) {
        const QRect title = menuBar->actionGeometry(menu);
        // The ampersand marks the menu's access key and is not drawn as a character, so it must
        // not count towards the width.
        const QString caption = QString(menu->text()).remove(QLatin1Char('&'));
        QVERIFY2(menuBar->rect().contains(title), qPrintable(caption));
        QVERIFY2(title.width() > menuBar->fontMetrics().horizontalAdvance(caption),
                 qPrintable(caption));
    }
}

void TestMainWindow::screenReaderNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    const auto row = [](const char *control, const char *name) {
        QTest::newRow(control) << QString::fromLatin1(control) << QString::fromUtf8(name);
    };
    row("E_Cyl", "Cylinders");
    row("E_Hea", "Heads");
    row("E_Sec", "Sectors");
    row("E_Cap", "Capacity (Bytes)");
    row("E_Cap_mb", "Capacity (MB)");
    row("O_MB", "MegaByte (MB)");
    row("O_cap", "Capacity");
    row("Befehl1", "Berechnen");
    row("Befehl2", "Ende");
    // The two spaces before the last word belong to the expected name, since the comparison is
    // exact.
    row("Rahmen4", "Berechnung durchführen  für:");
    row("Rahmen5", "Capacity-Angabe in:"); // a frame inside a frame
}

void TestMainWindow::screenReaderNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);

    QAccessibleInterface *accessible
        = QAccessible::queryAccessibleInterface(m_window->findChild<QWidget *>(control));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// Notes the focused control before each Tab, so the first entry is where the focus stood at the
// call. Afterwards the focus is one stop beyond the last entry.
static QStringList tabStopsFromFocus(int count)
{
    QStringList visited;
    for (int i = 0; i < count; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return visited;
}

void TestMainWindow::tabOrder()
{
    // One stop per group of options: the selected one.
    QCOMPARE(
        tabStopsFromFocus(10),
        QStringList({QStringLiteral("E_Cyl"), QStringLiteral("E_Hea"), QStringLiteral("E_Sec"),
                     QStringLiteral("E_Cap"), QStringLiteral("E_Cap_mb"), QStringLiteral("O_MB"),
                     QStringLiteral("O_cap"), QStringLiteral("Befehl1"), QStringLiteral("Befehl2"),
                     QStringLiteral("E_Cyl")}));

    // Arrow keys select within a group; Tab then stops on the new selection.
    child<QRadioButton>("O_MB")->setFocus();
    QTest::keyClick(child<QRadioButton>("O_MB"), Qt::Key_Up);
    QVERIFY(child<QRadioButton>("O_B")->isChecked());
    // Tab moves on from the units to the group of modes, where the next arrow key changes the
    // second selection.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(child<QRadioButton>("O_cap"), Qt::Key_Up);
    QVERIFY(child<QRadioButton>("O_Sec")->isChecked());
    child<QLineEdit>("E_Cap_mb")->setFocus();
    QCOMPARE(tabStopsFromFocus(3), QStringList({QStringLiteral("E_Cap_mb"), QStringLiteral("O_B"),
                                                QStringLiteral("O_Sec")}));
}

void TestMainWindow::qtTextsAreGerman()
{
    // The caller owns the menu that createStandardContextMenu() returns, so the pointer deletes
    // it.
    std::unique_ptr<QMenu> menu(child<QLineEdit>("E_Cyl")->createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    // Undo is an entry Qt itself supplies, so its German name shows that Qt's own translation is
    // in use. Only a part is compared, as the entry may also carry an access key mark and a
    // shortcut.
    QVERIFY2(texts.join(QLatin1Char('|')).contains(QStringLiteral("Rückgängig")),
             qPrintable(texts.join(QLatin1Char('|'))));
}

// F6 offers the capacity in the field; the rule's row taken fills the fields
// as listed, and the capacity is calculated from them.
void TestMainWindow::suggestedGeometryIsCalculated()
{
    child<QRadioButton>("O_B")->setChecked(true);
    type("E_Cap", "1000000000");
    QString offered;
    // Set up before F6, because the function runs while the dialog is open. The offered size is
    // only stored there and compared later: a failed check inside would leave this function, but
    // not the test.
    m_dialogs->expectDialog([&](QDialog *box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("Geometrie vorschlagen"));
        offered = box->findChild<QLineEdit *>(QStringLiteral("sizeField"))->text();
        auto *table = box->findChild<QTableWidget *>(QStringLiteral("table"));
        table->setFocus();
        table->selectRow(0); // the ATA rule: 1937/16/63
        QTest::keyClick(table, Qt::Key_Return);
    });
    QTest::keyClick(m_window.get(), Qt::Key_F6);

    QCOMPARE(offered, QStringLiteral("1000000000"));
    QVERIFY(child<QRadioButton>("O_cap")->isChecked());
    QVERIFY(child<QRadioButton>("O_B")->isChecked());
    QCOMPARE(child<QLineEdit>("E_Cyl")->text(), QStringLiteral("1937"));
    QCOMPARE(child<QLineEdit>("E_Hea")->text(), QStringLiteral("16"));
    QCOMPARE(child<QLineEdit>("E_Sec")->text(), QStringLiteral("63"));
    // 1,000,000,000 bytes hold 1937 whole cylinders of 516,096 bytes. The capacity is calculated
    // back from them, so the field changes from the number typed to 999,677,952.
    QCOMPARE(child<QLineEdit>("E_Cap")->text(), QString::number(1937LL * 16 * 63 * 512));
    QCOMPARE(child<QLineEdit>("E_Cap")->palette().color(QPalette::Text), QColor(Qt::blue));
}

ORBEK_WINDOW_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
