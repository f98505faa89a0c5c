// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QWidget>

#include <memory>

namespace Ui {
class HelpWindow;
}

// The program's help viewer: help files are found by name alone and shown in
// a window of their own beside the program.
namespace help {

// Where help files are looked for, in this order: beside the executable, the
// program's installed data folder, then the "orbek-prk/help" folder of each
// XDG data folder.
QStringList searchFolders();

// The path of the first readable file called name in folders, or an empty text.
QString findFile(const QString &name, const QStringList &folders);

// Opens the help file called name at its contents, in a window beside owner,
// and returns at once. A file already open has its window brought forward at
// its contents. A file not found or not readable is reported here, in German.
void showContents(QWidget *owner, const QString &name);

// A modeless window showing one help file. Ctrl+F opens a find bar under the
// text; Ctrl++, Ctrl+- and Ctrl+0 zoom the text; F1 and F3 open the program's
// help files as in the main window, except that F3 goes to the next hit while
// the find bar is open with a text in it.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    HelpWindow(QWidget *owner, const QString &name, const QString &path);
    ~HelpWindow() override;

    QString fileName() const { return m_name; }
    // Next to owner, on the side with room, its frame within the screen.
    void placeBeside(const QWidget *owner);
    void showAtContents();

private:
    enum class Direction { Forward, Backward };

    void connectButtons();
    void createShortcuts();
    void createFindShortcuts();

    void openFindBar();
    void closeFindBar();
    void closeFindBarOrWindow();
    bool isSearching() const;
    void findAgain(Direction direction);
    void findAsTyped();
    void findFrom(const QTextCursor &start, Direction direction);
    void nextHitOrOverview();
    void zoomTo(int step);

    std::unique_ptr<Ui::HelpWindow> m_ui;
    QString m_name;
    qreal m_unzoomedPointSize = 0;
    int m_zoomStep = 0;
};

} // namespace help
