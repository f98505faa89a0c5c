// SPDX-License-Identifier: GPL-3.0-or-later
// The "?" menu: the help viewer with the shipped help files, and the About box.
#include "about_box.h"
#include "help_viewer.h"
#include "main_window.h"
#include "program_info.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>

class TestHelpAndAbout : public fixture::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void helpMenuItems();
    void helpKeysWorkAnywhere_data();
    void helpKeysWorkAnywhere();
    void openFileComesForwardAtContents();
    void shippedFilesLinkToTopics_data();
    void shippedFilesLinkToTopics();
    void searchFoldersInOrder();
    void findFileTakesFirstReadable();
    void missingFileIsReported();
    void aboutBoxIsModalAndFresh();

private:
    void activateMain()
    {
        // A help window is the main window's child: wait for the main window
        // itself, not for isActiveWindow(), which counts its children.
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
    }
    QList<help::HelpWindow *> helpWindows() const
    {
        return m_window->findChildren<help::HelpWindow *>();
    }
};

void TestHelpAndAbout::helpMenuItems()
{
    const QList<QAction *> menus = child<QMenuBar>("menuBar")->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("&Datei"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("&?"));

    QStringList items;
    for (const QAction *action : child<QMenu>("M_Hilfe")->actions()) {
        items << (action->isSeparator()
                      ? QStringLiteral("-")
                      : action->text() + QLatin1Char('|') + action->shortcut().toString());
    }
    QCOMPARE(items,
             QStringList({QStringLiteral("&Hilfe aufrufen|F1"), QStringLiteral("-"),
                          QStringLiteral("&Programmübersicht aufrufen|F3"), QStringLiteral("-"),
                          QStringLiteral("&Info über ORBEK-PRK|Ctrl+I")}));
}

void TestHelpAndAbout::helpKeysWorkAnywhere_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("file");
    for (const char *focus : {"E_Cyl", "E_Cap_mb", "O_cap", "Befehl2"}) {
        QTest::addRow("F1 in %s", focus)
            << QString::fromLatin1(focus) << int(Qt::Key_F1) << QStringLiteral("ORBEK-prk.hlp");
        QTest::addRow("F3 in %s", focus)
            << QString::fromLatin1(focus) << int(Qt::Key_F3) << QStringLiteral("ORBEK-PROG.HLP");
    }
}

void TestHelpAndAbout::helpKeysWorkAnywhere()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, file);

    QWidget *target = m_window->findChild<QWidget *>(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(helpWindows().size(), 1);
    help::HelpWindow *window = helpWindows().first();
    QCOMPARE(window->fileName(), file);
    QCOMPARE(window->windowTitle(), QStringLiteral("Hilfe – ") + file);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QVERIFY(!QApplication::activeModalWidget());

    // The calculator still works beside it.
    typeGeometry("1", "1", "1");
    QTest::mouseClick(child("Befehl1"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("E_Cap")->text(), QStringLiteral("512"));
}

void TestHelpAndAbout::openFileComesForwardAtContents()
{
    QTest::keyClick(child("E_Cyl"), Qt::Key_F1);
    QCOMPARE(helpWindows().size(), 1);
    auto *page = helpWindows().first()->findChild<QTextBrowser *>(QStringLiteral("page"));
    page->setSource(QUrl(QStringLiteral("#meldungen")));
    QVERIFY(page->verticalScrollBar()->value() > 0);

    activateMain();
    QTest::keyClick(child("E_Cyl"), Qt::Key_F1);
    QCOMPARE(helpWindows().size(), 1);
    QCOMPARE(page->verticalScrollBar()->value(), 0);
    QTRY_COMPARE(QApplication::activeWindow(), helpWindows().first());

    activateMain();
    QTest::keyClick(child("E_Cyl"), Qt::Key_F3);
    QCOMPARE(helpWindows().size(), 2);
}

void TestHelpAndAbout::shippedFilesLinkToTopics_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("program help") << QStringLiteral("ORBEK-prk.hlp");
    QTest::newRow("program overview") << QStringLiteral("ORBEK-PROG.HLP");
}

void TestHelpAndAbout::shippedFilesLinkToTopics()
{
    QFETCH(QString, file);
    help::showContents(m_window.get(), file);
    QCOMPARE(helpWindows().size(), 1);
    auto *page = helpWindows().first()->findChild<QTextBrowser *>(QStringLiteral("page"));
    QCOMPARE(page->verticalScrollBar()->value(), 0);
    QVERIFY(page->toPlainText().contains(QStringLiteral("Inhalt")));

    QStringList links;
    QStringList topics;
    for (QTextBlock block = page->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                links << format.anchorHref();
            topics << format.anchorNames();
        }
    }
    QVERIFY(links.size() >= 8);
    for (const QString &link : std::as_const(links)) {
        QVERIFY2(link.startsWith(QLatin1Char('#')), qPrintable(link));
        QVERIFY2(topics.contains(link.mid(1)), qPrintable(link));
    }
}

void TestHelpAndAbout::searchFoldersInOrder()
{
    QTemporaryDir data;
    const QString home = data.filePath(QStringLiteral("home"));
    const QString first = data.filePath(QStringLiteral("first"));
    const QString second = data.filePath(QStringLiteral("second"));
    const fixture::EnvironmentGuard keepHome("XDG_DATA_HOME");
    const fixture::EnvironmentGuard keepDirs("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (first + QLatin1Char(':') + second).toLocal8Bit());

    const QString program = QCoreApplication::applicationDirPath();
    const QString subfolder = QStringLiteral("/orbek-prk/help");
    QCOMPARE(
        help::searchFolders(),
        QStringList({program, QDir::cleanPath(program + QStringLiteral("/../share/orbek-prk/help")),
                     home + subfolder, first + subfolder, second + subfolder}));
}

void TestHelpAndAbout::findFileTakesFirstReadable()
{
    QTemporaryDir root;
    QStringList folders;
    for (const char *name : {"a", "b", "c"}) {
        folders << root.filePath(QString::fromLatin1(name));
        QDir().mkpath(folders.last());
    }
    const QString name = QStringLiteral("ORBEK-prk.hlp");
    QVERIFY(help::findFile(name, folders).isEmpty());

    QDir(folders[0]).mkdir(name); // a folder of that name is no help file
    QFile(QDir(folders[2]).filePath(name)).open(QIODevice::WriteOnly);
    QCOMPARE(help::findFile(name, folders), QDir(folders[2]).filePath(name));
    QFile(QDir(folders[1]).filePath(name)).open(QIODevice::WriteOnly);
    QCOMPARE(help::findFile(name, folders), QDir(folders[1]).filePath(name));
    QVERIFY(help::findFile(QStringLiteral("orbek-prk.hlp"), folders).isEmpty()); // exact name
}

void TestHelpAndAbout::missingFileIsReported()
{
    m_dialogs->expectMessageBox();
    help::showContents(m_window.get(), QStringLiteral("FEHLT.HLP"));
    QVERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.title, QStringLiteral("Hilfe"));
    QCOMPARE(m_dialogs->seen.text,
             QStringLiteral("Die Hilfedatei „FEHLT.HLP“ wurde nicht gefunden."));
    QVERIFY(helpWindows().isEmpty());
}

void TestHelpAndAbout::aboutBoxIsModalAndFresh()
{
    typeGeometry("1", "1", "1");

    QPointer<QDialog> first;
    m_dialogs->expectDialog([&](QDialog *dialog) {
        first = dialog;
        QVERIFY(qobject_cast<AboutBox *>(dialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Info über..."));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("progname"))->text(),
                 QString::fromUtf8(program::DisplayName));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("A_Prog_nr"))->text(),
                 QString::fromUtf8(program::Version));
        auto *disclaimer = dialog->findChild<QLabel *>(QStringLiteral("Bezeichnung3"));
        QVERIFY(disclaimer->text().contains(QStringLiteral("ohne Gewähr")));
        QVERIFY(disclaimer->heightForWidth(disclaimer->width()) <= disclaimer->height());
        QCOMPARE(dialog->pos(), QPoint(211, 98)); // 3165, 1470 twips, not centred
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        for (const QWidget *control : dialog->findChildren<QWidget *>())
            QVERIFY2(dialog->rect().contains(control->geometry()),
                     qPrintable(control->objectName()));

        // The main window takes no input meanwhile.
        fixture::clickAsUser(child("Befehl1"));
        QVERIFY(child<QLineEdit>("E_Cap")->text().isEmpty());
        fixture::clickAsUser(dialog->findChild<QPushButton *>(QStringLiteral("but_Weiter")));
    });
    QTest::keyClick(child("E_Cyl"), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(first.isNull()); // nothing of it remains
    activateMain();
    fixture::clickAsUser(child("Befehl1"));
    QCOMPARE(child<QLineEdit>("E_Cap")->text(), QStringLiteral("512"));

    bool loadedAgain = false;
    m_dialogs->expectDialog([&](QDialog *dialog) {
        loadedAgain = dialog->windowTitle() == QStringLiteral("Info über...");
        dialog->close(); // the close box
    });
    QTest::keyClick(child("Befehl2"), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(loadedAgain);
    QVERIFY(!QApplication::activeModalWidget());
}

ORBEK_WINDOW_TEST_MAIN(TestHelpAndAbout)
#include "tst_help_and_about.moc"
