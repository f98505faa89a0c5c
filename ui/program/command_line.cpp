// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program/command_line.h"

#include "calc/program_info.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "ui/program/program_files.h"
#include "ui/program/window_part.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace commandLine {

namespace {

constexpr int UsageError = 2;

// The options and their texts, which are Qt's own: German once Qt's
// translation is loaded.
void describe(QCommandLineParser &parser)
{
    // "-platform" is one of Qt's options, not -p -l -a -t -f -o -r -m.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("%1, %2.").arg(
        QString::fromUtf8(program::DisplayName), QString::fromUtf8(program::Description)));
    parser.addHelpOption();
    parser.addVersionOption();
}

// The same, its texts in German: Qt words them as the options are added, and
// its help names the program after the application object, which this makes
// where there is none yet.
void describeInGerman(QCommandLineParser &parser)
{
    cli::useGermanQtTexts();
    describe(parser);
}

int usageError(const QString &text)
{
    cli::printError(QStringLiteral("%1: %2\n").arg(QString::fromUtf8(program::Command), text));
    return UsageError;
}

// Qt's help text under a usage line that names the command as it is typed,
// not the path it was started from.
void printHelp()
{
    QCommandLineParser german;
    describeInGerman(german);
    QString text = german.helpText();
    text.remove(0, text.indexOf(QLatin1Char('\n')));
    const QString usage = QCoreApplication::translate("QCommandLineParser", "Usage: %1")
                              .arg(QStringLiteral("%1 %2").arg(
                                  QString::fromUtf8(program::Command),
                                  QCoreApplication::translate("QCommandLineParser", "[options]")));
    cli::printOut(usage + text + cli::commandList());
}

// Whether QApplication will find a window system: without one it ends the
// program before any argument of ours is checked.
bool displayNamed(const QStringList &arguments)
{
    for (const char *variable : programFiles::WindowSystemVariables) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    return arguments.contains(QLatin1String("-platform"))
           || arguments.contains(QLatin1String("--platform"));
}

} // namespace

std::optional<int> answerWithoutWindow(int &argc, char *argv[])
{
    // File names are taken as the system holds them, byte for byte.
    const QStringList arguments = cli::programArguments(argc, argv);
    cli::ApplicationOnDemand application(argc, argv); // made only where something needs it
    if (cli::startsWithWord(arguments)) {
        if (arguments.size() == 2 && arguments[1] == QLatin1String("help")) {
            printHelp();
            return 0;
        }
        return cli::run(arguments);
    }
    QCommandLineParser parser;
    describe(parser);
    parser.parse(arguments); // Qt's own options are unknown here; they are checked later

    if (parser.isSet(QStringLiteral("help"))) {
        printHelp();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        cli::printOut(QStringLiteral("%1 %2\n").arg(QString::fromUtf8(program::Command),
                                                    QString::fromUtf8(program::Version)));
        return 0;
    }
    if (!displayNamed(arguments)) // an unknown option is still a usage error, said in German
        return rejectUnknown(arguments);
    return std::nullopt;
}

int runProgram(int &argc, char *argv[])
{
    if (const auto status = answerWithoutWindow(argc, argv))
        return *status;
    return windowPart::run(argc, argv);
}

std::optional<int> rejectUnknown(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments)) {
        // Qt words its message while it parses: again, once its texts are German.
        QCommandLineParser german;
        describeInGerman(german);
        german.parse(arguments);
        return usageError(german.errorText());
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unerwartetes Argument „%1“.")
                              .arg(parser.positionalArguments().first()));
    if (parser.isSet(QStringLiteral("help-all"))) {
        QCommandLineParser german;
        describeInGerman(german);
        german.process(arguments); // prints Qt's options too, and ends the program
    }
    return std::nullopt;
}

} // namespace commandLine
