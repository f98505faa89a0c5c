// SPDX-License-Identifier: GPL-3.0-or-later
// The "?" menu: the help viewer with the shipped help files, and the About box.
#include "calc/program_info.h"
#include "ui/about_box/about_box.h"
#include "ui/help/help_viewer.h"
#include "ui/main_window/main_window.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

// Drives the help windows and the About box by key presses, clicks and direct calls, and checks
// what comes up. Qt Test runs init() and cleanup() around each test function and each of its data
// rows, so counts of help windows start from a newly opened main window. Help windows are not
// modal and are looked up as children of that window, mostly through helpWindows() and openHelp().
// Modal boxes hold up the call that opens them, so their checks are handed to m_dialogs before the
// key press or call. Window activation comes through the event loop, which is why checks of the
// active window wait instead of comparing at once.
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
    void findGoesThroughHits_data();
    void findGoesThroughHits();
    void escapeClosesFindBarThenWindow();
    void zoomKeys_data();
    void zoomKeys();
    void helpKeysInHelpWindow_data();
    void helpKeysInHelpWindow();
    void aboutBoxIsModalAndFresh();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void helpWindowsTitledByWhatTheyShow_data();
    void helpWindowsTitledByWhatTheyShow();
    void nothingCut_data();
    void nothingCut();

private:
    // A timeout in here returns from this helper and not from the calling test, which goes on
    // although it is already marked as failed.
    void activateMain()
    {
        // A help window is the main window's child: wait for the main window
        // itself, not for isActiveWindow(), which counts its children.
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
    }
    // Searches the child objects at any depth, shown or hidden. A closed window still counts until
    // its object is deleted, so a test that expects none left after closing has to wait for it.
    QList<help::HelpWindow *> helpWindows() const
    {
        return m_window->findChildren<help::HelpWindow *>();
    }
    // Compares the file name exactly, case included, and gives the first match or nullptr.
    help::HelpWindow *helpWindow(const QString &file) const
    {
        for (help::HelpWindow *window : helpWindows()) {
            if (window->fileName() == file)
                return window;
        }
        return nullptr;
    }
    // The window of file, opened as by the menu and active; nullptr if it is not.
    help::HelpWindow *openHelp(const QString &file)
    {
        help::showContents(m_window.get(), file);
        help::HelpWindow *window = helpWindow(file);
        // The null check comes first, so a file that opened no window fails at once instead of
        // after the waiting time. Callers verify the result before they use it, since the wait for
        // activation can run out too.
        if (!window || !QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }))
            return nullptr;
        return window;
    }
};

// Writes the menu out as a list of strings, so that one comparison covers texts, order, separators
// and shortcuts together.
void TestHelpAndAbout::helpMenuItems()
{
    const QList<QAction *> menus = child<QMenuBar>("menuBar")->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("&Datei"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("&?"));

    QStringList items;
    // An entry becomes text, bar and shortcut, as in "&Hilfe aufrufen|F1", and a separator becomes
    // "-". toString() gives the portable form by default, so "Ctrl+I" does not depend on the
    // language of the system.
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

// Four controls times two keys make eight rows. The controls are named by object name, which the
// test looks up in the main window.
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
    // The key goes to the focused control and not to the main window, so a control that kept F1 or
    // F3 for itself would make the row fail.
    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(helpWindows().size(), 1);
    help::HelpWindow *window = helpWindows().first();
    QCOMPARE(window->fileName(), file);
    QCOMPARE(window->fileName(), file);
    QVERIFY(!window->windowTitle().contains(file)); // titled by what it shows
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    const QRect frame = window->frameGeometry(); // all of it on the screen
    // A frame that reaches over an edge is cut smaller by the intersection and no longer equals
    // itself. The window's own screen is used, so this holds with several screens too.
    QCOMPARE(frame.intersected(window->screen()->availableGeometry()), frame);

    // The calculator still works beside it.
    typeGeometry("1", "1", "1");
    // One in all three fields gives 512 in E_Cap, so the result shows that the calculation ran
    // while the help window was open.
    QTest::mouseClick(child("Befehl1"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("E_Cap")->text(), QStringLiteral("512"));
}

// Opens the same file twice and another file once. The second F1 has to reuse the window and
// scroll it back to the top, while F3 has to add a second window.
void TestHelpAndAbout::openFileComesForwardAtContents()
{
    QTest::keyClick(child("E_Cyl"), Qt::Key_F1);
    QCOMPARE(helpWindows().size(), 1);
    auto *page = helpWindows().first()->findChild<QTextBrowser *>(QStringLiteral("page"));
    // An address that is just a fragment scrolls the loaded page to that anchor. The check below
    // makes sure that the page really left the top; otherwise the later comparison with 0 would
    // prove nothing.
    page->setSource(QUrl(QStringLiteral("#meldungen")));
    QVERIFY(page->verticalScrollBar()->value() > 0);

    // Without this the help window would still be the active one, and the check that F1 brings it
    // forward would pass even if F1 did nothing.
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

// Collects the link targets and anchor names of the page as the browser has parsed it, then checks
// that the links stay inside the file and lead to an anchor that exists.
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
    // Character formats belong to fragments, the runs of equal formatting within a block, so both
    // levels have to be walked to find the anchors.
    for (QTextBlock block = page->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // An anchor may be a link, a named target or both. A mere target has an empty href and
            // must not be counted as a link.
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                links << format.anchorHref();
            topics << format.anchorNames();
        }
    }
    // Keeps the loop below from passing without checking anything when the page has no links or
    // was not parsed as expected.
    QVERIFY(links.size() >= 8);
    for (const QString &link : std::as_const(links)) {
        QVERIFY2(link.startsWith(QLatin1Char('#')), qPrintable(link));
        // mid(1) drops the "#", so a link to "#tasten" needs an anchor named "tasten".
        QVERIFY2(topics.contains(link.mid(1)), qPrintable(link));
    }
}

// Pins the whole list and its order, because the order decides which copy of a help file wins. The
// three data folders are not created here, so the list has to name folders whether or not they
// exist.
void TestHelpAndAbout::searchFoldersInOrder()
{
#ifdef Q_OS_WIN
    QSKIP("the XDG data folders are Linux's; on Windows the help lies beside the program");
#endif
    QTemporaryDir data;
    const QString home = data.filePath(QStringLiteral("home"));
    const QString first = data.filePath(QStringLiteral("first"));
    const QString second = data.filePath(QStringLiteral("second"));
    // Both guards are set up before the variables are changed, while the values from outside the
    // test are still there.
    const fixture::EnvironmentGuard keepHome("XDG_DATA_HOME");
    const fixture::EnvironmentGuard keepDirs("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (first + QLatin1Char(':') + second).toLocal8Bit());

    const QString program = QCoreApplication::applicationDirPath();
    const QString subfolder = QStringLiteral("/orbek-prk/help");
    // cleanPath() works out the ".." steps in the text alone. For a program in /a/b/c/d the second
    // entry is /a/b/c/share/orbek-prk/help and the third is /a/share/orbek-prk/help. The user's
    // folder comes before the system folders, which keep the order they have in XDG_DATA_DIRS.
    QCOMPARE(
        help::searchFolders(),
        QStringList({program, QDir::cleanPath(program + QStringLiteral("/../share/orbek-prk/help")),
                     QDir::cleanPath(program + QStringLiteral("/../../../share/orbek-prk/help")),
                     home + subfolder, first + subfolder, second + subfolder}));
}

// Fills the folders from the last to the first, so that an earlier folder can be seen to take over
// from a later one.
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
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. The file stays empty, so findFile() has to accept one without content. With a
    // folder of that name in "a" and nothing in "b", the hit must come from "c".
    QFile(QDir(folders[2]).filePath(name)).open(QIODevice::WriteOnly);
    QCOMPARE(help::findFile(name, folders), QDir(folders[2]).filePath(name));
    // Now "b" and "c" both hold the file, and "b" wins because it stands earlier in the list.
    QFile(QDir(folders[1]).filePath(name)).open(QIODevice::WriteOnly);
    QCOMPARE(help::findFile(name, folders), QDir(folders[1]).filePath(name));
#ifndef Q_OS_WIN // where file names are told apart by case
    QVERIFY(help::findFile(QStringLiteral("orbek-prk.hlp"), folders).isEmpty()); // exact name
#endif
}

void TestHelpAndAbout::missingFileIsReported()
{
    // Must come before showContents(): the message box is modal, and without something ready to
    // answer it the call would not return.
    m_dialogs->expectMessageBox();
    help::showContents(m_window.get(), QStringLiteral("FEHLT.HLP"));
    QVERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.title, QStringLiteral("Hilfe"));
    QCOMPARE(m_dialogs->seen.text,
             QStringLiteral("Die Hilfedatei „FEHLT.HLP“ wurde nicht gefunden."));
    // The failed call must not leave an empty window behind, nor a hidden one, since helpWindows()
    // would list that too.
    QVERIFY(helpWindows().isEmpty());
}

// A row types the search text, presses the key the given number of times and names the hit and
// status expected at the end. Rows with no presses carry key 0, which is not sent; they test the
// search made while typing.
void TestHelpAndAbout::findGoesThroughHits_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("hit"); // which "Kopf" of the three is selected; -1 none
    QTest::addColumn<QString>("status");

    const QString kopf = QStringLiteral("Kopf");
    const QString wrappedToStart = QStringLiteral("vom Anfang an weitergesucht");
    const QString wrappedToEnd = QStringLiteral("vom Ende an weitergesucht");
    const QString notFound = QStringLiteral("nicht gefunden");
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("typing selects the first hit") << kopf << 0 << none << 0 << 0 << QString();
    QTest::newRow("case is ignored") << QStringLiteral("kOPF") << 0 << none << 0 << 0 << QString();
    QTest::newRow("Enter goes to the next hit")
        << kopf << int(Qt::Key_Return) << none << 1 << 1 << QString();
    // The keypad key has its own key code and comes with KeypadModifier, so code that looks just
    // for Return without modifiers would miss it.
    QTest::newRow("keypad Enter goes to the next hit")
        << kopf << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 1 << QString();
    QTest::newRow("F3 goes to the next hit")
        << kopf << int(Qt::Key_F3) << none << 1 << 1 << QString();
    // Typing selects hit 0; three presses then go to 1, to 2 and round to 0. The status belongs to
    // the last press alone.
    QTest::newRow("past the last hit Enter wraps to the first")
        << kopf << int(Qt::Key_Return) << none << 3 << 0 << wrappedToStart;
    QTest::newRow("Shift+Enter from the first wraps to the last")
        << kopf << int(Qt::Key_Return) << shift << 1 << 2 << wrappedToEnd;
    QTest::newRow("Shift+F3 from the first wraps to the last")
        << kopf << int(Qt::Key_F3) << shift << 1 << 2 << wrappedToEnd;
    // The first press wraps from hit 0 to hit 2 and sets the message. The second goes from 2 to 1
    // without wrapping and has to clear it again.
    QTest::newRow("Shift+Enter again goes back without a word")
        << kopf << int(Qt::Key_Return) << shift << 2 << 1 << QString();
    QTest::newRow("a text not there is not found")
        << QStringLiteral("Zylinder") << 0 << none << 0 << -1 << notFound;
    QTest::newRow("Enter finds nothing either")
        << QStringLiteral("Zylinder") << int(Qt::Key_Return) << none << 1 << -1 << notFound;
}

void TestHelpAndAbout::findGoesThroughHits()
{
    QFETCH(QString, search);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    QFETCH(int, hit);
    QFETCH(QString, status);

    // A help file of known text, found in the user's data folder (on Windows,
    // which has no XDG folders, beside the program, under a name of this run).
#ifdef Q_OS_WIN
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("SUCHE-%1.HLP").arg(QCoreApplication::applicationPid());
    // Runs however the test function is left, also when a failed QVERIFY returns early, so the
    // file does not stay beside the program.
    const auto restore = qScopeGuard([&] { QFile::remove(folder.filePath(name)); });
#else
    QTemporaryDir data;
    const QDir folder(data.filePath(QStringLiteral("orbek-prk/help")));
    // mkpath(".") creates the folder itself along with its missing parents; opening the file below
    // would fail without it.
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QString name = QStringLiteral("SUCHE.HLP");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // Takes effect on an early return as well, so later tests do not look into a temporary folder
    // that has been deleted.
    const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
#endif
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<p>Eins Kopf. Zwei Kopf. Drei Kopf.</p>");
    // Closing writes out the buffered text. It has to happen before openHelp(), which could
    // otherwise read an empty file.
    file.close();

    help::HelpWindow *window = openHelp(name);
    QVERIFY(window);
    auto *page = window->findChild<QTextBrowser *>(QStringLiteral("page"));
    auto *text = window->findChild<QLineEdit *>(QStringLiteral("findText"));
    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(text->isVisible());
    QVERIFY(text->hasFocus());
    QTest::keyClicks(text, search);
    // The keys go to the search field, where the focus is, and not to the page. F3 must act as
    // "next hit" here although it opens the program overview elsewhere.
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(text, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    const QTextCursor selected = page->textCursor();
    if (hit < 0) {
        QVERIFY(!selected.hasSelection());
    } else {
        const QString plain = page->toPlainText();
        // Steps from one "Kopf" to the next, starting again one character after the last find. In
        // the text above they begin at 5, 16 and 27, so hit 2 expects 27. The position has to be
        // compared, as the selected word is the same for the three hits.
        int expectedStart = -1;
        for (int i = 0; i <= hit; ++i)
            expectedStart = plain.indexOf(QStringLiteral("Kopf"), expectedStart + 1);
        QCOMPARE(selected.selectionStart(), expectedStart);
        QCOMPARE(selected.selectedText(), QStringLiteral("Kopf"));
    }
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("findStatus"))->text(), status);
    QCOMPARE(helpWindows().size(), 1); // F3 found, it opened nothing
}

// Escape works in two stages: with the find bar open it closes the bar and gives the focus back to
// the page, and without the bar it closes the window.
void TestHelpAndAbout::escapeClosesFindBarThenWindow()
{
    help::HelpWindow *window = openHelp(QStringLiteral("ORBEK-prk.hlp"));
    QVERIFY(window);
    auto *page = window->findChild<QTextBrowser *>(QStringLiteral("page"));
    auto *bar = window->findChild<QWidget *>(QStringLiteral("findBar"));
    auto *text = window->findChild<QLineEdit *>(QStringLiteral("findText"));
    QVERIFY(!bar->isVisible());

    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QTest::keyClicks(text, QStringLiteral("Xylophon"));
    QTest::keyClick(text, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(window->isVisible());
    QVERIFY(page->hasFocus());

    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    // The field keeps its text while the bar is hidden, and opening the bar again selects all of
    // it.
    QCOMPARE(text->selectedText(), QStringLiteral("Xylophon")); // typing replaces it
    QTest::mouseClick(window->findChild<QToolButton *>(QStringLiteral("findClose")),
                      Qt::LeftButton);
    QVERIFY(!bar->isVisible());

    QTest::keyClick(page, Qt::Key_Escape); // as before there was a find bar
    // The list empties when the window object is deleted, which may take a turn of the event loop
    // after the key press; hence the waiting form.
    QTRY_VERIFY(helpWindows().isEmpty());
    QVERIFY(m_window->isVisible());
}

// The direction is a sign, 1 for larger and -1 for smaller, so that one test body serves both
// keys.
void TestHelpAndAbout::zoomKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("direction");
    QTest::newRow("Ctrl++ enlarges the text") << int(Qt::Key_Plus) << 1;
    QTest::newRow("Ctrl+- reduces the text") << int(Qt::Key_Minus) << -1;
}

void TestHelpAndAbout::zoomKeys()
{
    QFETCH(int, key);
    QFETCH(int, direction);
    help::HelpWindow *window = openHelp(QStringLiteral("ORBEK-prk.hlp"));
    QVERIFY(window);
    auto *page = window->findChild<QTextBrowser *>(QStringLiteral("page"));
    const qreal unzoomed = page->font().pointSizeF();

    QTest::keyClick(page, Qt::Key(key), Qt::ControlModifier);
    const qreal once = page->font().pointSizeF();
    // Multiplying by the direction makes the expected change positive either way: from 10 to 11
    // points with 1 gives 1, and from 10 to 9 with -1 gives 1 too. No change gives 0 and fails.
    QVERIFY2((once - unzoomed) * direction > 0, qPrintable(QString::number(once)));
    QTest::keyClick(page, Qt::Key(key), Qt::ControlModifier);
    QVERIFY((page->font().pointSizeF() - once) * direction > 0);
    // The document has a default font of its own. If it did not follow the widget's font, the size
    // would change on the widget but not in the text.
    QCOMPARE(page->document()->defaultFont().pointSizeF(), page->font().pointSizeF());

    QTest::keyClick(page, Qt::Key_0, Qt::ControlModifier);
    // Two steps were made, so Ctrl+0 has to return to the starting size and not just undo the last
    // step.
    QCOMPARE(page->font().pointSizeF(), unzoomed);
}

// The last column is the number of help windows afterwards: 2 when the key opens the other file, 1
// when it asks for the file already shown.
void TestHelpAndAbout::helpKeysInHelpWindow_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("findBarOpen");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("windows");

    const QString help = QStringLiteral("ORBEK-prk.hlp");
    const QString overview = QStringLiteral("ORBEK-PROG.HLP");
    QTest::newRow("F1 in the overview opens the help")
        << overview << false << int(Qt::Key_F1) << help << 2;
    QTest::newRow("F3 in the help opens the overview")
        << help << false << int(Qt::Key_F3) << overview << 2;
    // F3 has two meanings in the find bar. With a search text it goes to the next hit, as
    // findGoesThroughHits() checks; with an empty field there is nothing to search for and it
    // opens the overview.
    QTest::newRow("F3 with an empty find bar opens the overview")
        << help << true << int(Qt::Key_F3) << overview << 2;
    QTest::newRow("F1 in the help brings it forward")
        << help << false << int(Qt::Key_F1) << help << 1;
}

void TestHelpAndAbout::helpKeysInHelpWindow()
{
    QFETCH(QString, from);
    QFETCH(bool, findBarOpen);
    QFETCH(int, key);
    QFETCH(QString, opened);
    QFETCH(int, windows);

    help::HelpWindow *window = openHelp(from);
    QVERIFY(window);
    QWidget *focus = window->findChild<QTextBrowser *>(QStringLiteral("page"));
    if (findBarOpen) {
        QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
        focus = window->findChild<QLineEdit *>(QStringLiteral("findText"));
        QVERIFY(focus->hasFocus());
    }
    auto *page = window->findChild<QTextBrowser *>(QStringLiteral("page"));
    // Jumps to a topic first. This matters where F1 is pressed in the help itself: the same window
    // comes forward, and the position 0 at the end then means that it went back to its contents.
    page->setSource(QUrl(QStringLiteral("#tasten")));
    QTest::keyClick(focus, Qt::Key(key));

    QCOMPARE(helpWindows().size(), windows);
    QVERIFY(helpWindow(opened));
    QTRY_COMPARE(QApplication::activeWindow(), helpWindow(opened));
    QCOMPARE(helpWindow(opened)
                 ->findChild<QTextBrowser *>(QStringLiteral("page"))
                 ->verticalScrollBar()
                 ->value(),
             0); // at its contents
}

// Opens the About box twice. The first time checks its content, layout and modality; the second
// shows that a new box comes up with the same button palette and can be shut without its button.
void TestHelpAndAbout::aboutBoxIsModalAndFresh()
{
    // Filled in beforehand so that a click on Befehl1 would have a result to show. Otherwise an
    // empty E_Cap would not prove that the open box held the click back.
    typeGeometry("1", "1", "1");

    // The style caches its drawing of a button by palette: an About box made
    // afresh must not bring a new palette, else each opening adds a drawing.
    const auto buttonPalette = [](QDialog *dialog) {
        return dialog->findChild<QPushButton *>(QStringLiteral("but_Weiter"))->palette().cacheKey();
    };
    // A QPointer turns null when its object is destroyed, so it can tell after closing whether the
    // dialog was deleted or merely hidden.
    QPointer<QDialog> first;
    qint64 firstPalette = 0;
    // The function runs while the box is open, inside the key press further down. That call
    // returns after the box has closed, so the captured variables are filled in by then.
    m_dialogs->expectDialog([&](QDialog *dialog) {
        first = dialog;
        firstPalette = buttonPalette(dialog);
        QVERIFY(qobject_cast<AboutBox *>(dialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Info über..."));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("progname"))->text(),
                 QString::fromUtf8(program::DisplayName));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("A_Prog_nr"))->text(),
                 QString::fromUtf8(program::Version));
        auto *disclaimer = dialog->findChild<QLabel *>(QStringLiteral("Bezeichnung3"));
        QVERIFY(disclaimer->text().contains(QStringLiteral("ohne Gewähr")));
        QVERIFY(disclaimer->text().endsWith(
            QStringLiteral("Freie Software unter der GNU GPL, Version 3 oder später; "
                           "ohne jede Gewährleistung.")));
        // The label wraps its text. The height needed at its present width must fit into the
        // height it has, or the last lines would be cut off.
        QVERIFY(disclaimer->heightForWidth(disclaimer->width()) <= disclaimer->height());
        QVERIFY(!disclaimer->geometry().intersects(
            dialog->findChild<QPushButton *>(QStringLiteral("but_Weiter"))->geometry()));
        // At 15 twips to the pixel, 3165 / 15 = 211 and 1470 / 15 = 98.
        QCOMPARE(dialog->pos(), QPoint(211, 98)); // 3165, 1470 twips, not centred
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes mean that the box cannot be resized.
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

    // Set from inside the function, so it stays false if the second key press opens no box.
    // Without it the test would pass although the palette was not compared.
    bool loadedAgain = false;
    m_dialogs->expectDialog([&](QDialog *dialog) {
        loadedAgain = dialog->windowTitle() == QStringLiteral("Info über...");
        QCOMPARE(buttonPalette(dialog), firstPalette);
        dialog->close(); // the close box
    });
    QTest::keyClick(child("Befehl2"), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(loadedAgain);
    QVERIFY(!QApplication::activeModalWidget());
}

// "about" is a marker that the test body looks for; the other rows give the name of a help file,
// which is passed to openHelp().
void TestHelpAndAbout::tabReachesEveryControl_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("About box") << QStringLiteral("about");
    QTest::newRow("help") << QString::fromUtf8(program::HelpFile);
    QTest::newRow("program overview") << QString::fromUtf8(program::OverviewFile);
}

// From the first control, Tab and Shift+Tab go through every button and back.
void TestHelpAndAbout::tabReachesEveryControl()
{
    QFETCH(QString, window);
    // Starts out as a fault. If the dialog does not come up, or a check in the function returns
    // before the Tab cycle has run, this text remains and the last line fails.
    QString faults = QStringLiteral("not shown");
    if (window == QStringLiteral("about")) {
        m_dialogs->expectDialog([&](QDialog *dialog) {
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            // An active window may not have its focus widget yet, and Tab needs one in this dialog
            // to start from.
            QTRY_VERIFY(QApplication::focusWidget()
                        && QApplication::focusWidget()->window() == dialog);
            faults = fixture::tabCycleFaults(dialog);
            dialog->close();
        });
        QTest::keyClick(child("E_Cyl"), Qt::Key_I, Qt::ControlModifier);
    } else {
        help::HelpWindow *shown = openHelp(window);
        QVERIFY(shown);
        // The walk needs a known starting point. In a help window that is the "contents" control,
        // while the About box starts from the control that has the focus when it opens.
        fixture::child(*shown, "contents")->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), fixture::child(*shown, "contents"));
        faults = fixture::tabCycleFaults(shown);
        shown->close();
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

void TestHelpAndAbout::helpWindowsTitledByWhatTheyShow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("help") << QString::fromUtf8(program::HelpFile)
                          << QStringLiteral("ORBEK-PlattenRechner – Hilfe");
    QTest::newRow("program overview") << QString::fromUtf8(program::OverviewFile)
                                      << QStringLiteral("ORBEK-PlattenRechner – Programmübersicht");
}

void TestHelpAndAbout::helpWindowsTitledByWhatTheyShow()
{
    QFETCH(QString, file);
    help::HelpWindow *shown = openHelp(file);
    QVERIFY(shown);
    // QTEST fetches the expected value from the "title" column itself, so there is no QFETCH for
    // it.
    QTEST(shown->windowTitle(), "title");
    shown->close();
}

// Borrows the two rows of the title test for their file names; the title column is not used here.
void TestHelpAndAbout::nothingCut_data()
{
    helpWindowsTitledByWhatTheyShow_data();
}

// Ordinary text wraps at the window's width: no sideways scroll bar.
void TestHelpAndAbout::nothingCut()
{
    if (!fixture::onLayoutScreen())
        QSKIP("laid out for a screen of 1280 × 1024 pixels; this one is smaller");
    QFETCH(QString, file);
    help::HelpWindow *shown = openHelp(file);
    QVERIFY(shown);
    QString faults;
    // The macro evaluates the expression again until it is true or time runs out, so a layout that
    // is still settling gets another look. The assignment inside it keeps the latest faults for
    // the message.
    QTRY_VERIFY2((faults = fixture::layoutFaults(shown)).isEmpty(), qPrintable(faults));
    // As wide as it gets beside the main window on a 1280 pixel screen at 2x.
    shown->resize(560, shown->height());
    // Lets the pending resize and layout events through; before that the scroll bar could still
    // hold the range of the old width.
    QCoreApplication::processEvents();
    const auto *page = fixture::child<QTextBrowser>(*shown, "page");
    // The maximum is how far the page can be scrolled sideways, so 0 means that the text fits. On
    // failure the message gives the excess and the width of the visible part.
    QVERIFY2(page->horizontalScrollBar()->maximum() == 0,
             qPrintable(QStringLiteral("%1 px to scroll sideways in %2")
                            .arg(page->horizontalScrollBar()->maximum())
                            .arg(page->viewport()->width())));
    shown->close();
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the .moc file
// has to be included after it; otherwise its meta-object code would be missing when linking.
ORBEK_WINDOW_TEST_MAIN(TestHelpAndAbout)
#include "tst_help_and_about.moc"
