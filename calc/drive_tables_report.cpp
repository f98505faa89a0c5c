// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/drive_tables_report.h"

#include "calc/numbers.h"

#include <algorithm>
#include <cmath>

namespace calc {
namespace {

QString megabytes(double bytes, const QLocale &locale)
{
    return locale.toString(bytes / 1e6, 'f', 2) + QStringLiteral(" MB");
}

QString optionalNumber(const std::optional<std::uint32_t> &value)
{
    return value ? QString::number(*value) : QStringLiteral("–");
}

QString unitText(StatedUnit unit)
{
    switch (unit) {
    case StatedUnit::Bytes: return QStringLiteral("Byte");
    case StatedUnit::Megabytes: return QStringLiteral("MB");
    case StatedUnit::Mebibytes: return QStringLiteral("MiB (1024 × 1024 Byte)");
    }
    return {};
}

QString basisText(StatedBasis basis)
{
    switch (basis) {
    case StatedBasis::Unknown: return {};
    case StatedBasis::Formatted: return QStringLiteral(", formatiert");
    case StatedBasis::Unformatted: return QStringLiteral(", unformatiert");
    }
    return {};
}

QString statedText(const StatedCapacity &stated, const QLocale &locale)
{
    const int decimals = int(std::lround(-std::log10(stated.step)));
    const QString value = stated.unit == StatedUnit::Bytes
                              ? wholeNumberToGroupedText(std::uint64_t(stated.value), locale)
                              : locale.toString(stated.value, 'f', decimals);
    return value + u' ' + unitText(stated.unit) + basisText(stated.basis);
}

QString disagreement(const std::vector<DriveRow> &rows, std::size_t index)
{
    const auto others = disagreeingRows(rows, index);
    if (others.empty())
        return {};
    QStringList where;
    for (std::size_t other : others) {
        const DriveRow &row = rows[other];
        where << QStringLiteral("%1 C/H/S %2/%3/%4 (%5, Zeile %6)")
                     .arg(row.source.section(u',', 0, 0))
                     .arg(row.geometry.cylinders)
                     .arg(row.geometry.heads)
                     .arg(row.geometry.sectors)
                     .arg(row.table)
                     .arg(row.line);
    }
    return QStringLiteral("Andere Quellen nennen andere Werte: %1.")
        .arg(where.join(QStringLiteral("; ")));
}

} // namespace

std::array<QString, DriveColumnCount> driveColumns()
{
    return {QStringLiteral("Hersteller"),
            QStringLiteral("Modell oder BIOS-Typ"),
            QStringLiteral("Schnittstelle"),
            QStringLiteral("Zylinder"),
            QStringLiteral("Köpfe"),
            QStringLiteral("Sektoren je Spur"),
            QStringLiteral("Präkomp. ab"),
            QStringLiteral("Landezone"),
            QStringLiteral("C×H×S×512 (MB = 10⁶ Byte)"),
            QStringLiteral("Angabe der Quelle"),
            QStringLiteral("Hinweise"),
            QStringLiteral("Quelle")};
}

std::array<QString, DriveColumnCount> cells(const DriveText &t)
{
    return {t.maker,   t.name,        t.interface, t.cylinders, t.heads,   t.sectors,
            t.precomp, t.landingZone, t.capacity,  t.stated,    t.remarks, t.source};
}

QString driveFacts(const DriveText &t)
{
    const QString unknown = QStringLiteral("–");
    QStringList facts;
    if (t.interface != unknown)
        facts << t.interface;
    facts << QStringLiteral("C/H/S %1/%2/%3").arg(t.cylinders, t.heads, t.sectors);
    if (t.precomp == QStringLiteral("keine"))
        facts << QStringLiteral("ohne Präkompensation");
    else if (t.precomp != unknown)
        facts << QStringLiteral("Präkomp. ab ") + t.precomp;
    if (t.landingZone != unknown)
        facts << QStringLiteral("Landezone ") + t.landingZone;
    facts << QStringLiteral("%1 (%2)").arg(t.capacityBytes, t.capacity);
    if (t.stated != unknown)
        facts << QStringLiteral("Angabe der Quelle: ") + t.stated;
    return facts.join(QStringLiteral(", "));
}

QString capacityDifference(const DriveRow &row, const QLocale &locale)
{
    if (!row.stated)
        return {};
    const double bytes = double(capacityBytes(row));
    const double stated = statedBytes(*row.stated);
    if (statedCapacityMatches(row)) {
        if (row.stated->unit == StatedUnit::Bytes)
            return QStringLiteral("Die Angabe ist genau C×H×S×512.");
        const int decimals = int(std::lround(-std::log10(row.stated->step)));
        return QStringLiteral("Die Angabe ist C×H×S×512 auf %1 %2 gerundet.")
            .arg(locale.toString(row.stated->step, 'f', std::max(0, decimals)),
                 row.stated->unit == StatedUnit::Mebibytes ? QStringLiteral("MiB")
                                                           : QStringLiteral("MB"));
    }
    const QString direction = bytes < stated ? QStringLiteral("weniger") : QStringLiteral("mehr");
    QString text = QStringLiteral("C×H×S×512 ist %1 %2 als die Angabe")
                       .arg(megabytes(std::abs(bytes - stated), locale), direction);
    if (row.stated->basis == StatedBasis::Unformatted)
        text += QStringLiteral(", die die unformatierte Kapazität ist");
    return text + u'.';
}

DriveText driveText(const std::vector<DriveRow> &rows, std::size_t index, const QLocale &locale)
{
    const DriveRow &row = rows[index];
    DriveText t;
    t.maker = row.maker;
    t.name = row.model.isEmpty()
                 ? QStringLiteral("BIOS-Typ %1 (%2)").arg(*row.biosType).arg(row.biosFamily)
                 : row.model;
    t.interface = row.interface.isEmpty() ? QStringLiteral("–") : row.interface;
    t.cylinders = QString::number(row.geometry.cylinders);
    t.heads = QString::number(row.geometry.heads);
    t.sectors = QString::number(row.geometry.sectors);
    t.precomp = row.withoutPrecomp ? QStringLiteral("keine") : optionalNumber(row.precomp);
    t.landingZone = optionalNumber(row.landingZone);
    const std::uint64_t bytes = capacityBytes(row);
    t.capacity = megabytes(double(bytes), locale);
    t.capacityBytes = wholeNumberToGroupedText(bytes, locale) + QStringLiteral(" Byte");
    t.stated = row.stated ? statedText(*row.stated, locale) : QStringLiteral("–");
    QStringList remarks;
    for (const QString &part :
         {capacityDifference(row, locale), row.note.isEmpty() ? QString() : row.note + u'.',
          disagreement(rows, index)})
        if (!part.isEmpty())
            remarks << part;
    t.remarks = remarks.join(u' ');
    t.source = row.source;
    return t;
}

QString problemText(const TableProblem &p)
{
    const QString where = p.line > 0 ? QStringLiteral("%1.csv, Zeile %2: ").arg(p.file).arg(p.line)
                                     : QStringLiteral("%1.csv: ").arg(p.file);
    switch (p.kind) {
    case TableProblemKind::Unreadable: return where + QStringLiteral("kann nicht gelesen werden.");
    case TableProblemKind::MissingColumn:
        return where + QStringLiteral("Die Kopfzeile nennt die Spalte „%1“ nicht.").arg(p.column);
    case TableProblemKind::BadValue:
        return where + QStringLiteral("„%1“ ist kein gültiger Wert.").arg(p.column);
    case TableProblemKind::NoSource: return where + QStringLiteral("Die Zeile nennt keine Quelle.");
    case TableProblemKind::NoName:
        return where + QStringLiteral("Die Zeile nennt weder Modell noch BIOS-Typ.");
    case TableProblemKind::UnbalancedQuote:
        return where + QStringLiteral("Ein Anführungszeichen wird nicht geschlossen.");
    case TableProblemKind::FieldCount:
        return where
               + QStringLiteral(
                   "Mehr Felder als Spalten; ein Feld mit Komma gehört in Anführungszeichen.");
    }
    return where;
}

QString driveSummary(const DriveTables &tables, std::size_t shown, const QStringList &folders)
{
    if (tables.files.isEmpty())
        return QStringLiteral("Keine Laufwerkstabelle gefunden. Gesucht in: %1")
            .arg(folders.join(QStringLiteral(", ")));
    QString text = QStringLiteral("%1 von %2 Zeilen aus %3 Tabellen.")
                       .arg(shown)
                       .arg(tables.rows.size())
                       .arg(tables.files.size());
    if (!tables.problems.empty())
        text += QStringLiteral(" Übergangen: ") + problemText(tables.problems.front())
                + (tables.problems.size() > 1
                       ? QStringLiteral(" (und %1 weitere)").arg(tables.problems.size() - 1)
                       : QString());
    return text;
}

} // namespace calc
