// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The program's answers without a window: a command word as the first
// argument (calc, suggest, info, emulators, create, write-geometry,
// convert, help) runs on a QCoreApplication and answers on standard output.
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

} // namespace cli
