// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "console.h"

#include <QCommandLineParser>
#include <QStringList>

// One command word of the program's command line: its options, its help and
// what it does. Every command shares -h/--help and --json and the way a
// usage error is told.
namespace cli {

class Invocation;

struct Command
{
    const char *name;
    const char *arguments; // the positional arguments of the usage line: "FILE..."
    const char *summary;   // one German line: the list of commands and the help's description
    const char *example;
    void (*describe)(QCommandLineParser &parser);
    Status (*run)(const Invocation &call);
};

// A command as called: its parsed options and positional arguments.
class Invocation
{
public:
    Invocation(const Command &command, const QCommandLineParser &parser)
        : m_command(command)
        , m_parser(parser)
    {}

    bool json() const { return m_parser.isSet(QStringLiteral("json")); }
    bool isSet(const QString &option) const { return m_parser.isSet(option); }
    QString value(const QString &option) const { return m_parser.value(option); }
    QStringList arguments() const { return m_parser.positionalArguments(); }

    // "orbek-prk calc: text" on standard error.
    void error(const QString &text) const;
    // The same, with where the help is, for Status::Usage.
    Status usageError(const QString &text) const;

private:
    const Command &m_command;
    const QCommandLineParser &m_parser;
};

// An option with a value, named by its long and any short names.
QCommandLineOption valueOption(const QStringList &names, const char *description,
                               const char *valueName);

} // namespace cli
