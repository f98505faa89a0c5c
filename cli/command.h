// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/calculator_view.h"
#include "calc/disk.h"
#include "cli/console.h"

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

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
    // Whether it needs Qt's application object (the program's folder, the
    // standard paths); the others start without it (cli.h, ApplicationOnDemand).
    bool needsApplication = false;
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

// A geometry as typed: "C/H/S", or "H/S" where only heads and sectors are
// asked for (cylinders 0). Each value a whole number from 1 to 4294967295.
struct GeometryReading
{
    std::optional<calc::WholeGeometry> geometry;
    std::optional<calc::Field> unusable; // the first value that is no such number
    QString problem;                     // not of the form at all
};

GeometryReading readGeometry(const QString &text, int values);

// The main window's caption of a field, as its messages name it.
QString fieldCaption(calc::Field field);

// An option with a value, named by its long and any short names.
QCommandLineOption valueOption(const QStringList &names, const char *description,
                               const char *valueName);

} // namespace cli
