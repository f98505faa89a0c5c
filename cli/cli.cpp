// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "calc/field_geometry.h"
#include "calc/program_info.h"
#include "cli/commands.h"
#include "image/platform/platform.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <array>

namespace cli {
namespace {

const std::array Commands{&CalcCommand,          &SuggestCommand,   &DrivesCommand,
                          &InfoCommand,          &EmulatorsCommand, &CreateCommand,
                          &WriteGeometryCommand, &ConvertCommand};

const QString Program = QString::fromUtf8(program::Command);

ApplicationOnDemand *applicationOnDemand = nullptr;
QPointer<QTranslator> germanQtTexts;

const Command *find(const QString &name)
{
    const auto at = std::find_if(Commands.begin(), Commands.end(), [&](const Command *command) {
        return QString::fromUtf8(command->name) == name;
    });
    return at == Commands.end() ? nullptr : *at;
}

Status unknownCommand(const QString &word)
{
    printError(QStringLiteral("%1: Unbekannter Befehl „%2“. „%1 --help“ nennt die Befehle.\n")
                   .arg(Program, word));
    return Status::Usage;
}

void describe(const Command &command, QCommandLineParser &parser)
{
    parser.setApplicationDescription(QString::fromUtf8(command.summary));
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                      QStringLiteral("Zeigt die Hilfe zu diesem Befehl an.")});
    parser.addOption(
        {QStringLiteral("json"), QStringLiteral("Gibt die Antwort als ein JSON-Dokument aus.")});
    command.describe(parser);
}

// Qt's help text under a usage line with the command word in its place.
QString helpText(const Command &command)
{
    useGermanQtTexts();
    QCommandLineParser parser;
    describe(command, parser);
    QString text = parser.helpText();
    text.remove(0, text.indexOf(QLatin1Char('\n')));
    const QString usage
        = QCoreApplication::translate("QCommandLineParser", "Usage: %1")
              .arg(QStringLiteral("%1 %2 %3 %4")
                       .arg(Program, QString::fromUtf8(command.name),
                            QCoreApplication::translate("QCommandLineParser", "[options]"),
                            QString::fromUtf8(command.arguments))
                       .trimmed());
    return usage + text
           + QStringLiteral("\nBeispiel:\n  %1 %2\n")
                 .arg(Program, QString::fromUtf8(command.example));
}

Status help(const QStringList &words)
{
    if (words.size() > 1) {
        printError(QStringLiteral("%1 help: Nur ein Befehl, bitte.\n").arg(Program));
        return Status::Usage;
    }
    const Command *command = find(words.value(0));
    if (!command)
        return unknownCommand(words.value(0));
    printOut(helpText(*command));
    return Status::Answered;
}

// Qt's message for arguments its parser refused, in German: Qt words it
// while it parses, so the arguments are parsed again once its texts are loaded.
QString parseError(const Command &command, const QStringList &arguments)
{
    useGermanQtTexts();
    QCommandLineParser parser;
    describe(command, parser);
    parser.parse(arguments);
    return parser.errorText();
}

Status runCommand(const Command &command, const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(command, parser);
    QStringList withoutWord = arguments;
    withoutWord.removeAt(1);
    const Invocation call(command, parser);
    if (!parser.parse(withoutWord))
        return call.usageError(parseError(command, withoutWord));
    if (parser.isSet(QStringLiteral("help"))) {
        printOut(helpText(command));
        return Status::Answered;
    }
    if (command.needsApplication && applicationOnDemand)
        applicationOnDemand->need();
    return command.run(call);
}

} // namespace

void Invocation::error(const QString &text) const
{
    printError(QStringLiteral("%1 %2: %3\n").arg(Program, QString::fromUtf8(m_command.name), text));
}

Status Invocation::usageError(const QString &text) const
{
    error(text
          + QStringLiteral(" „%1 help %2“ erklärt den Befehl.")
                .arg(Program, QString::fromUtf8(m_command.name)));
    return Status::Usage;
}

QCommandLineOption valueOption(const QStringList &names, const char *description,
                               const char *valueName)
{
    return QCommandLineOption(names, QString::fromUtf8(description), QString::fromUtf8(valueName));
}

GeometryReading readGeometry(const QString &text, int values)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != values)
        return {std::nullopt, std::nullopt,
                values == 3 ? QStringLiteral("„%1“ ist keine Geometrie der Form C/H/S.").arg(text)
                            : QStringLiteral("„%1“ hat nicht die Form H/S.").arg(text)};
    const std::array<calc::Field, 3> fields{calc::Field::E_Cyl, calc::Field::E_Hea,
                                            calc::Field::E_Sec};
    std::array<std::uint32_t, 3> read{};
    for (int i = 0; i < values; ++i) {
        const std::size_t at = std::size_t(3 - values + i);
        const auto value = calc::readGeometryValue(parts[i]);
        if (!value)
            return {std::nullopt, fields[at], {}};
        read[at] = *value;
    }
    return {calc::WholeGeometry{read[0], read[1], read[2]}, std::nullopt, {}};
}

QStringList programArguments(int argc, char *argv[])
{
    return image::platform::programArguments(argc, argv);
}

bool startsWithWord(const QStringList &arguments)
{
    return arguments.size() > 1 && !arguments[1].startsWith(QLatin1Char('-'));
}

int run(const QStringList &arguments)
{
    const QString word = arguments.value(1);
    if (word == QLatin1String("help"))
        return exitCode(help(arguments.mid(2)));
    const Command *command = find(word);
    if (!command)
        return exitCode(unknownCommand(word));
    return exitCode(runCommand(*command, arguments));
}

QString commandList()
{
    QString text = QStringLiteral("\nBefehle (ohne Fenster, Antwort auf der Standardausgabe):\n");
    qsizetype width = 0;
    for (const Command *command : Commands)
        width = std::max(width, qsizetype(qstrlen(command->name)));
    for (const Command *command : Commands)
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromUtf8(command->name).leftJustified(width),
                         QString::fromUtf8(command->summary));
    return text
           + QStringLiteral("„%1 help BEFEHL“ oder „%1 BEFEHL --help“ erklärt einen Befehl.\n")
                 .arg(Program);
}

ApplicationOnDemand::ApplicationOnDemand(int &argc, char **argv)
    : m_argc(argc)
    , m_argv(argv)
{
    applicationOnDemand = this;
}

ApplicationOnDemand::~ApplicationOnDemand()
{
    applicationOnDemand = nullptr;
}

void ApplicationOnDemand::need()
{
    if (!QCoreApplication::instance())
        m_application = std::make_unique<QCoreApplication>(m_argc, m_argv);
}

void useGermanQtTexts()
{
    if (germanQtTexts)
        return;
    if (applicationOnDemand)
        applicationOnDemand->need();
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return; // no ApplicationOnDemand and no windows: Qt's English texts
    auto *translator = new QTranslator(application);
    if (translator->load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    germanQtTexts = translator;
}

} // namespace cli
