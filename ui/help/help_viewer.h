// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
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

// A modeless window showing one help file.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    HelpWindow(QWidget *owner, const QString &name, const QString &path);
    ~HelpWindow() override;

    QString fileName() const { return m_name; }
    // Next to owner, on the side with room, within the screen.
    void placeBeside(const QWidget *owner);
    void showAtContents();

private:
    std::unique_ptr<Ui::HelpWindow> m_ui;
    QString m_name;
};

} // namespace help
