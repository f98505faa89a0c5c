// SPDX-License-Identifier: GPL-3.0-or-later
// orbek-prk drives [QUERY]: the drive models and BIOS drive types that match,
// each with its geometry and source, as the "Laufwerk wählen" box lists them.
#include "calc/drive_tables.h"
#include "calc/drive_tables_report.h"
#include "cli/commands.h"

#include <algorithm>

namespace cli {
namespace {

QJsonValue optionalCount(const std::optional<std::uint32_t> &value)
{
    return value ? QJsonValue(qint64(*value)) : QJsonValue();
}

QString unitId(calc::StatedUnit unit)
{
    switch (unit) {
    case calc::StatedUnit::Bytes: return QStringLiteral("bytes");
    case calc::StatedUnit::Megabytes: return QStringLiteral("MB");
    case calc::StatedUnit::Mebibytes: return QStringLiteral("MiB");
    }
    return {};
}

QJsonValue basisId(calc::StatedBasis basis)
{
    switch (basis) {
    case calc::StatedBasis::Unknown: return QJsonValue::Null;
    case calc::StatedBasis::Formatted: return QStringLiteral("formatted");
    case calc::StatedBasis::Unformatted: return QStringLiteral("unformatted");
    }
    return {};
}

QJsonValue statedObject(const calc::DriveRow &row)
{
    if (!row.stated)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("value"), row.stated->value},
                       {QStringLiteral("unit"), unitId(row.stated->unit)},
                       {QStringLiteral("basis"), basisId(row.stated->basis)},
                       {QStringLiteral("bytes"), jsonNumber(calc::statedBytes(*row.stated))},
                       {QStringLiteral("matches"), calc::statedCapacityMatches(row)}};
}

QJsonObject driveObject(const std::vector<calc::DriveRow> &rows, std::size_t index)
{
    const calc::DriveRow &row = rows[index];
    QJsonArray disagreeing;
    for (std::size_t other : calc::disagreeingRows(rows, index))
        disagreeing.append(QJsonObject{{QStringLiteral("table"), rows[other].table},
                                       {QStringLiteral("line"), rows[other].line}});
    const calc::DriveText text = calc::driveText(rows, index);
    return {
        {QStringLiteral("maker"), row.maker},
        {QStringLiteral("model"), row.model.isEmpty() ? QJsonValue() : QJsonValue(row.model)},
        {QStringLiteral("bios_family"),
         row.biosFamily.isEmpty() ? QJsonValue() : QJsonValue(row.biosFamily)},
        {QStringLiteral("bios_type"), optionalCount(row.biosType)},
        {QStringLiteral("interface"),
         row.interface.isEmpty() ? QJsonValue() : QJsonValue(row.interface)},
        {QStringLiteral("cylinders"), qint64(row.geometry.cylinders)},
        {QStringLiteral("heads"), qint64(row.geometry.heads)},
        {QStringLiteral("sectors"), qint64(row.geometry.sectors)},
        {QStringLiteral("precomp"),
         row.withoutPrecomp ? QJsonValue(QStringLiteral("none")) : optionalCount(row.precomp)},
        {QStringLiteral("landing_zone"), optionalCount(row.landingZone)},
        {QStringLiteral("bytes"), jsonCount(calc::capacityBytes(row))},
        {QStringLiteral("stated"), statedObject(row)},
        {QStringLiteral("note"), row.note.isEmpty() ? QJsonValue() : QJsonValue(row.note)},
        {QStringLiteral("source"), row.source},
        {QStringLiteral("table"), row.table},
        {QStringLiteral("line"), row.line},
        {QStringLiteral("disagreeing"), disagreeing},
        {QStringLiteral("text"), QJsonObject{{QStringLiteral("name"), text.name},
                                             {QStringLiteral("capacity"), text.capacity},
                                             {QStringLiteral("capacity_bytes"), text.capacityBytes},
                                             {QStringLiteral("stated"), text.stated},
                                             {QStringLiteral("remarks"), text.remarks}}},
    };
}

void printJsonAnswer(const QString &query, const calc::DriveTables &tables,
                     const std::vector<std::size_t> &found)
{
    QJsonArray drives;
    for (std::size_t index : found)
        drives.append(driveObject(tables.rows, index));
    QJsonArray problems;
    for (const calc::TableProblem &problem : tables.problems)
        problems.append(calc::problemText(problem));
    printJson(QJsonObject{{QStringLiteral("query"), query},
                          {QStringLiteral("tables"), QJsonArray::fromStringList(tables.files)},
                          {QStringLiteral("problems"), problems},
                          {QStringLiteral("drives"), drives}});
}

// The box's table as lines: maker and name, then the columns indented under their captions.
void printText(const calc::DriveTables &tables, const std::vector<std::size_t> &found,
               const QString &summary)
{
    const auto columns = calc::driveColumns();
    qsizetype width = 0;
    for (std::size_t i = 2; i < columns.size(); ++i)
        width = std::max(width, columns[i].size());
    QString out = summary + u'\n';
    for (std::size_t index : found) {
        const calc::DriveText text = calc::driveText(tables.rows, index);
        auto cells = calc::cells(text);
        cells[calc::DriveCapacityColumn]
            = text.capacityBytes + QStringLiteral(" = ") + text.capacity;
        out += u'\n' + cells[0] + u' ' + cells[1] + u'\n';
        for (std::size_t i = 2; i < cells.size(); ++i)
            if (!cells[i].isEmpty())
                out += QStringLiteral("  %1  %2\n")
                           .arg(QString(columns[i] + u':').leftJustified(width + 1), cells[i]);
    }
    printOut(out);
}

void describe(QCommandLineParser &parser)
{
    parser.addPositionalArgument(
        QStringLiteral("SUCHE"),
        QStringLiteral("Modell, Hersteller, BIOS-Typ oder Größe (ST-225, ST225, \"Typ 46\", "
                       "\"40 MB\"); ohne Suche alle Zeilen."),
        QStringLiteral("[SUCHE]"));
}

Status run(const Invocation &call)
{
    const QString query = call.arguments().join(u' ');
    const QStringList folders = calc::driveTableFolders();
    const calc::DriveTables tables = calc::loadDriveTables(folders);
    for (const calc::TableProblem &problem : tables.problems)
        call.error(calc::problemText(problem));
    const auto found = calc::findDrives(tables.rows, query);
    if (call.json())
        printJsonAnswer(query, tables, found);
    else
        printText(tables, found, calc::driveSummary(tables, found.size(), folders));
    return found.empty() ? Status::Objection : Status::Answered;
}

} // namespace

const Command DrivesCommand{
    "drives",
    "[SUCHE]",
    "Nennt die Geometrie von Laufwerksmodellen und BIOS-Typen mit ihrer Quelle, wie „Laufwerk "
    "wählen“.",
    "drives ST-225",
    describe,
    run,
    true}; // the tables beside and under the program's folder

} // namespace cli
