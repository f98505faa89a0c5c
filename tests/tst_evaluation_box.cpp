// SPDX-License-Identifier: GPL-3.0-or-later
// The "Auswertung" box as a user meets it: opened with F5 or the menu from
// the main window, a read-only table that a screen reader can read, the
// clipboard line, and nothing in the main window changed.
#include "ui/main_window/main_window.h"
#include "window_fixture.h"

#include <QScrollBar>

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>

class TestEvaluationBox : public fixture::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void menuItem();
    void showsTheFieldsAndChangesNothing();
    void copiesOneLine();
    void biosViews_data();
    void biosViews();
    void closesWithEscAndButton_data();
    void closesWithEscAndButton();
    void tableSizedToItsRows();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void nothingCut_data();
    void nothingCut();

private:
    // The box's cells as "label = value" (a heading alone), as F5 shows them;
    // each row as high as its wrapped text at the shown column widths.
    QStringList evaluationCells()
    {
        QStringList cells;
        m_dialogs->expectDialog([&](QDialog *box) {
            const auto *table = box->findChild<QTableWidget *>(QStringLiteral("table"));
            const QAbstractItemView *view = table; // where sizeHintForRow is public
            for (int row = 0; row < table->rowCount(); ++row) {
                QTRY_COMPARE(table->rowHeight(row),
                             std::max(view->sizeHintForRow(row),
                                      table->verticalHeader()->sectionSizeHint(row)));
                QString line = table->item(row, 0)->text();
                if (table->item(row, 1))
                    line += QStringLiteral(" = ") + table->item(row, 1)->text();
                cells << line;
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QTest::keyClick(child("E_Cyl"), Qt::Key_F5);
        return cells;
    }
    // Types the values, computes the capacity, and returns what the window shows.
    QStringList computeCapacity()
    {
        typeGeometry("1024", "16", "63");
        QTest::keyClick(child("E_Sec"), Qt::Key_Return);
        return windowState();
    }
    QStringList windowState() const
    {
        QStringList state;
        for (const char *name : {"E_Cyl", "E_Hea", "E_Sec", "E_Cap", "E_Cap_mb"}) {
            const auto *field = child<QLineEdit>(name);
            state << field->text() + QLatin1Char('|')
                         + field->palette().color(QPalette::Text).name();
        }
        for (const char *name : {"O_cyl", "O_Hea", "O_Sec", "O_cap", "O_B", "O_MB"})
            state << QString::number(child<QRadioButton>(name)->isChecked());
        return state;
    }
};

void TestEvaluationBox::menuItem()
{
    QStringList items;
    for (const QAction *action : child<QMenu>("M_Datei")->actions()) {
        items << (action->isSeparator()
                      ? QStringLiteral("-")
                      : action->text() + QLatin1Char('|') + action->shortcut().toString());
    }
    QCOMPARE(
        items,
        QStringList(
            {QStringLiteral("&Berechnen|Ctrl+B"), QStringLiteral("-"),
             QStringLiteral("&Auswertung...|F5"), QStringLiteral("Geometrie &vorschlagen...|F6"),
             QStringLiteral("Laufwerk &wählen...|F4"), QStringLiteral("Abbild ö&ffnen...|Ctrl+O"),
             QStringLiteral("Abbild an&legen...|Ctrl+N"), QStringLiteral("Für E&mulatoren...|F7"),
             QStringLiteral("Geometrie ins Abbild &schreiben...|F8"),
             QStringLiteral("Abbild &umwandeln...|F9"), QStringLiteral("-"),
             QStringLiteral("&Ende|Ctrl+E")}));
}

void TestEvaluationBox::showsTheFieldsAndChangesNothing()
{
    const QStringList before = computeCapacity();
    QStringList cells;
    QString readByScreenReader;
    m_dialogs->expectDialog([&](QDialog *box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("Auswertung"));
        auto *table = box->findChild<QTableWidget *>(QStringLiteral("table"));
        for (int row = 0; row < table->rowCount(); ++row) {
            QString line = table->item(row, 0)->text();
            if (table->item(row, 1))
                line += QStringLiteral(" = ") + table->item(row, 1)->text();
            cells << line;
        }
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(table);
        QCOMPARE(accessible->role(), QAccessible::Table);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Auswertung"));
        readByScreenReader = accessible->tableInterface()->cellAt(6, 1)->text(QAccessible::Name);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::keyClick(child("E_Cyl"), Qt::Key_F5);

    QVERIFY(cells.contains(QStringLiteral("Zylinder = 1024")));
    QVERIFY(cells.contains(QStringLiteral("Sektoren insgesamt = 1032192 (C × H × S)")));
    QVERIFY(cells.contains(QStringLiteral("Kapazität = 528482304 Byte")));
    QVERIFY(
        cells.contains(QStringLiteral("binär (1 MiB = 1024 × 1024 Byte) = 504 MiB, ≈ 0.4922 GiB")));
    QVERIFY(cells.contains(QStringLiteral("Klassische Grenzen")));
    QVERIFY(cells.contains(QStringLiteral("LBA-Assist = 1024/16/63 (C/H/S), 528482304 Byte")));
    QCOMPARE(readByScreenReader, QStringLiteral("1032192 (C × H × S)"));
    QCOMPARE(windowState(), before);
}

void TestEvaluationBox::copiesOneLine()
{
    computeCapacity();
    QString status;
    m_dialogs->expectDialog([&](QDialog *box) {
        fixture::clickAsUser(box->findChild<QPushButton *>(QStringLiteral("copyButton")));
        status = box->findChild<QLabel *>(QStringLiteral("status"))->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::keyClick(child("E_Cyl"), Qt::Key_F5);
    const QString line
        = QStringLiteral("Geometrie 1024/16/63 (C/H/S), 1032192 Sektoren, 528482304 Byte, 504 MiB");
    QCOMPARE(QGuiApplication::clipboard()->text(), line);
    QVERIFY(status.endsWith(line));
}

void TestEvaluationBox::biosViews_data()
{
    QTest::addColumn<QString>("geometry");
    QTest::addColumn<QString>("lbaAssist");
    QTest::addColumn<QString>("bitShift");
    QTest::newRow("65535/16/255, beyond an ATA geometry")
        << QStringLiteral("65535/16/255")
        << QStringLiteral("1024/255/63 (C/H/S), 8422686720 Byte – auf 1024 Zylinder begrenzt, "
                          "nicht erreichbar: 128477306880 Byte")
        << QStringLiteral("Keine Ansicht: Bit-Shift gilt nur für eine ATA-Geometrie bis "
                          "65535/16/63 (C/H/S).");
    QTest::newRow("615/4/17, part of a translated cylinder lost")
        << QStringLiteral("615/4/17")
        << QStringLiteral("41/16/63 (C/H/S), 21159936 Byte – nicht erreichbar: 251904 Byte")
        << QStringLiteral("615/4/17 (C/H/S), 21411840 Byte");
    QTest::newRow("16383/16/63, both capped")
        << QStringLiteral("16383/16/63")
        << QStringLiteral("1024/255/63 (C/H/S), 8422686720 Byte – auf 1024 Zylinder begrenzt, "
                          "nicht erreichbar: 32514048 Byte")
        << QStringLiteral("1024/128/63 (C/H/S), 4227858432 Byte – auf 1024 Zylinder begrenzt, "
                          "nicht erreichbar: 4227342336 Byte");
    const QString noDisk = QStringLiteral(
        "Keine Platte: Zylinder, Köpfe und Sektoren je Spur müssen größer als 0 sein.");
    QTest::newRow("0/16/63, no disk") << QStringLiteral("0/16/63") << noDisk << noDisk;
}

void TestEvaluationBox::biosViews()
{
    QFETCH(QString, geometry);
    const QStringList chs = geometry.split(QLatin1Char('/'));
    typeGeometry(qPrintable(chs[0]), qPrintable(chs[1]), qPrintable(chs[2]));
    QTest::keyClick(child("E_Sec"), Qt::Key_Return);
    const QStringList cells = evaluationCells();

    QFETCH(QString, lbaAssist);
    QFETCH(QString, bitShift);
    QVERIFY2(cells.contains(QStringLiteral("LBA-Assist = ") + lbaAssist),
             qPrintable(cells.join(QLatin1Char('\n'))));
    QVERIFY2(cells.contains(QStringLiteral("Bit-Shift (LARGE) = ") + bitShift),
             qPrintable(cells.join(QLatin1Char('\n'))));
    // A C/H/S triple is written as BIOS and drive write it, wherever it stands.
    static const QRegularExpression triple(QStringLiteral("[\\d.,]+/[\\d.,]+/[\\d.,]+"));
    for (const QString &cell : cells) {
        for (const QRegularExpressionMatch &match : triple.globalMatch(cell))
            QVERIFY2(!match.captured().contains(QRegularExpression(QStringLiteral("[.,]"))),
                     qPrintable(cell));
    }
}

void TestEvaluationBox::closesWithEscAndButton_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Esc") << false;
    QTest::newRow("Schließen") << true;
}

void TestEvaluationBox::closesWithEscAndButton()
{
    QFETCH(bool, byButton);
    bool closed = false;
    m_dialogs->expectDialog([&](QDialog *box) {
        if (byButton)
            fixture::clickAsUser(box->findChild<QPushButton *>(QStringLiteral("closeButton")));
        else
            QTest::keyClick(box, Qt::Key_Escape);
        closed = !box->isVisible();
    });
    QTest::keyClick(child("Befehl1"), Qt::Key_F5);
    QVERIFY(closed);
    QVERIFY(!QApplication::activeModalWidget());
}

// No empty white area below the rows, and the box within the screen.
void TestEvaluationBox::tableSizedToItsRows()
{
    computeCapacity();
    bool fitted = false;
    m_dialogs->expectDialog([&](QDialog *box) {
        const auto *table = box->findChild<QTableWidget *>(QStringLiteral("table"));
        const int row = table->verticalHeader()->defaultSectionSize();
        const auto empty
            = [table] { return table->viewport()->height() - table->verticalHeader()->length(); };
        const bool atScreenLimit
            = box->frameGeometry().height() >= box->screen()->availableGeometry().height() * 9 / 10;
        QTRY_VERIFY2(atScreenLimit || std::abs(empty()) < row,
                     qPrintable(QString::number(empty())));
        fitted = box->frameGeometry().height() <= box->screen()->availableGeometry().height();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::keyClick(child("E_Cyl"), Qt::Key_F5);
    QVERIFY(fitted);
}

void TestEvaluationBox::tabReachesEveryControl_data()
{
    QTest::addColumn<bool>("copied"); // "Kopieren" pressed first
    QTest::newRow("as opened") << false;
    QTest::newRow("after Kopieren") << true;
}

// From the table, Tab and Shift+Tab go through both buttons and back.
void TestEvaluationBox::tabReachesEveryControl()
{
    QFETCH(bool, copied);
    typeGeometry("1024", "16", "63");
    QString faults;
    QStringList order;
    m_dialogs->expectDialog([&](QDialog *box) {
        QVERIFY(QTest::qWaitForWindowActive(box));
        if (copied)
            QTest::keyClick(box, Qt::Key_K, Qt::AltModifier);
        fixture::child(*box, "table")->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), fixture::child(*box, "table"));
        faults = fixture::tabCycleFaults(box);
        fixture::tabFaults(box, false, &order);
        box->close();
    });
    QTest::keyClick(m_window.get(), Qt::Key_F5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    QCOMPARE(order, (QStringList{QStringLiteral("table"), QStringLiteral("copyButton"),
                                 QStringLiteral("closeButton")}));
}

void TestEvaluationBox::nothingCut_data()
{
    tabReachesEveryControl_data();
}

// No column, row or cell cut, nothing to scroll sideways, also after the
// summary line has appeared under the table.
void TestEvaluationBox::nothingCut()
{
    if (!fixture::onLayoutScreen())
        QSKIP("laid out for a screen of 1280 × 1024 pixels; this one is smaller");
    QFETCH(bool, copied);
    typeGeometry("1024", "16", "63");
    QString faults = QStringLiteral("not shown");
    m_dialogs->expectDialog([&](QDialog *box) {
        QVERIFY(QTest::qWaitForWindowActive(box));
        if (copied)
            QTest::keyClick(box, Qt::Key_K, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT((faults = fixture::layoutFaults(box)).isEmpty(), 2000);
        // Every row shown: the box grew for the summary line rather than cut the last row.
        const QString outOfSight
            = fixture::rowsOutOfSight(box, fixture::child<QTableWidget>(*box, "table"));
        QVERIFY2(outOfSight.isEmpty(), qPrintable(outOfSight));
        box->close();
    });
    QTest::keyClick(m_window.get(), Qt::Key_F5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

ORBEK_WINDOW_TEST_MAIN(TestEvaluationBox)
#include "tst_evaluation_box.moc"
