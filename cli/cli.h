// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QCoreApplication;

// The program's answers without a window: a command word as the first
// argument (calc, suggest, info, emulators, create, write-geometry,
// convert, help) answers on standard output, on Qt's core only.
namespace cli {

// The program's arguments as the system holds them: file names byte for
// byte (see image::platform::programArguments).
QStringList programArguments(int argc, char *argv[]);

// Whether the first argument after the program is a word rather than an option.
bool startsWithWord(const QStringList &arguments);

// Runs the command the arguments name (the program first, then the word);
// gives the exit status. "help" with no word after it is the caller's.
int run(const QStringList &arguments);

// The commands, one German line each, for the program's --help.
QString commandList();

// Qt's application object for the command line, made only when something
// needs it: Qt's own texts (the help and its errors) or a command that says
// so (Command::needsApplication: the program's folder, the standard paths).
// The other commands answer without it. One lives while a command runs; the
// windows have their own QApplication.
class ApplicationOnDemand
{
public:
    ApplicationOnDemand(int &argc, char **argv);
    ~ApplicationOnDemand();
    ApplicationOnDemand(const ApplicationOnDemand &) = delete;
    ApplicationOnDemand &operator=(const ApplicationOnDemand &) = delete;

    // The application object, made at the first call, unless there is one.
    void need();

private:
    int &m_argc;
    char **m_argv;
    std::unique_ptr<QCoreApplication> m_application;
};

// Qt's own texts in German whatever the locale, from the first call on: its
// translation loaded once, on the ApplicationOnDemand's application object
// or the windows' QApplication.
void useGermanQtTexts();

} // namespace cli
