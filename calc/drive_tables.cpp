// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/drive_tables.h"

#include "calc/file_names.h"
#include "calc/program_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace calc {
namespace {

const QString DrivesFolder = QStringLiteral("drives");

// One line's fields: commas separate, a field in double quotes may hold
// commas, "" stands for one quote. Empty: the quotes do not close.
std::optional<QStringList> splitFields(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
            field += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    if (quoted)
        return std::nullopt;
    fields << field;
    return fields;
}

// Folds what people write differently: case, blanks, hyphens, dots.
QString folded(const QString &text)
{
    QString out;
    for (const QChar c : text.toCaseFolded())
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

std::optional<std::uint32_t> wholeNumber(const QString &text)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFu)
        return std::nullopt;
    return std::uint32_t(value);
}

std::optional<StatedUnit> statedUnit(const QString &text)
{
    const QString unit = text.trimmed().toCaseFolded();
    if (unit == u"byte" || unit == u"b")
        return StatedUnit::Bytes;
    if (unit == u"mb")
        return StatedUnit::Megabytes;
    if (unit == u"mib")
        return StatedUnit::Mebibytes;
    return std::nullopt;
}

std::optional<StatedBasis> statedBasis(const QString &text)
{
    const QString basis = text.trimmed().toCaseFolded();
    if (basis.isEmpty())
        return StatedBasis::Unknown;
    if (basis == u"formatted")
        return StatedBasis::Formatted;
    if (basis == u"unformatted")
        return StatedBasis::Unformatted;
    return std::nullopt;
}

// "21.41" in the table's own notation (a point, never grouped).
std::optional<StatedCapacity> statedCapacity(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{1,16}(?:\\.(\\d{1,%1}))?$").arg(MaxStatedDecimals));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    StatedCapacity stated;
    stated.value = text.trimmed().toDouble();
    if (!(stated.value <= MaxStatedValue))
        return std::nullopt;
    stated.step = std::pow(10.0, -double(match.capturedLength(1)));
    return stated;
}

class RowReader
{
public:
    RowReader(const QString &file, const QStringList &header, DriveTables &out)
        : m_file(file)
        , m_out(out)
    {
        for (qsizetype i = 0; i < header.size(); ++i)
            m_columns[header[i].trimmed()] = i;
        m_width = header.size();
    }

    bool hasRequiredColumns()
    {
        bool complete = true;
        for (const char *name : RequiredDriveColumns) {
            if (!m_columns.contains(QString::fromUtf8(name))) {
                m_out.problems.push_back(
                    {m_file, 1, TableProblemKind::MissingColumn, QString::fromUtf8(name)});
                complete = false;
            }
        }
        return complete;
    }

    std::optional<DriveRow> read(const QStringList &fields, int line)
    {
        m_fields = &fields;
        m_line = line;
        if (fields.size() > m_width)
            return fail(TableProblemKind::FieldCount, {});
        DriveRow row;
        row.maker = text("maker");
        row.model = text("model");
        row.biosFamily = text("bios_family");
        row.interface = text("interface");
        row.note = text("note");
        row.source = text("source");
        row.line = line;
        if (!number("bios_type", row.biosType) || !readGeometry(row) || !readPrecomp(row)
            || !number("landing_zone", row.landingZone) || !readStated(row))
            return std::nullopt;
        if (row.source.isEmpty())
            return fail(TableProblemKind::NoSource, {});
        if (row.model.isEmpty() && !row.biosType)
            return fail(TableProblemKind::NoName, {});
        return row;
    }

private:
    QString text(const char *column) const
    {
        const auto at = m_columns.find(QString::fromUtf8(column));
        if (at == m_columns.end() || at->second >= m_fields->size())
            return {};
        return (*m_fields)[at->second].trimmed();
    }

    std::nullopt_t fail(TableProblemKind kind, const char *column)
    {
        m_out.problems.push_back(
            {m_file, m_line, kind, column ? QString::fromUtf8(column) : QString()});
        return std::nullopt;
    }

    // Empty is allowed and stays empty.
    bool number(const char *column, std::optional<std::uint32_t> &value)
    {
        const QString field = text(column);
        if (field.isEmpty())
            return true;
        value = wholeNumber(field);
        return value.has_value() || (fail(TableProblemKind::BadValue, column), false);
    }

    bool positive(const char *column, std::uint32_t limit, std::uint32_t &value)
    {
        const auto read = wholeNumber(text(column));
        if (!read || *read == 0 || *read > limit)
            return fail(TableProblemKind::BadValue, column), false;
        value = *read;
        return true;
    }

    bool readGeometry(DriveRow &row)
    {
        return positive("cylinders", MaxTableCylinders, row.geometry.cylinders)
               && positive("heads", MaxTableHeadsOrSectors, row.geometry.heads)
               && positive("sectors", MaxTableHeadsOrSectors, row.geometry.sectors);
    }

    bool readPrecomp(DriveRow &row)
    {
        row.withoutPrecomp = text("precomp").toCaseFolded() == u"none";
        return row.withoutPrecomp || number("precomp", row.precomp);
    }

    bool readStated(DriveRow &row)
    {
        const QString value = text("stated_capacity");
        if (value.isEmpty())
            return true;
        auto stated = statedCapacity(value);
        const auto unit = statedUnit(text("stated_unit"));
        const auto basis = statedBasis(text("stated_basis"));
        if (!stated)
            return fail(TableProblemKind::BadValue, "stated_capacity"), false;
        if (!unit)
            return fail(TableProblemKind::BadValue, "stated_unit"), false;
        if (!basis)
            return fail(TableProblemKind::BadValue, "stated_basis"), false;
        stated->unit = *unit;
        stated->basis = *basis;
        row.stated = stated;
        return true;
    }

    QString m_file;
    DriveTables &m_out;
    std::map<QString, qsizetype> m_columns;
    qsizetype m_width = 0;
    const QStringList *m_fields = nullptr;
    int m_line = 0;
};

void append(DriveTables &to, DriveTables &&from)
{
    to.rows.insert(to.rows.end(), from.rows.begin(), from.rows.end());
    to.files << from.files;
    to.problems.insert(to.problems.end(), from.problems.begin(), from.problems.end());
}

// "Typ 46", "type 46", "BIOS-Typ 46" anywhere in the text.
const QRegularExpression &typePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:\\bbios-?\\s*)?\\b(?:typ|type)\\s*(\\d+)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool nearSize(double bytes, double size)
{
    return std::abs(bytes - size) <= SizeTolerance * size;
}

QString searchedText(const DriveRow &row)
{
    QString text = row.maker + row.model + row.biosFamily + row.interface;
    if (row.biosType)
        text += QStringLiteral("typ%1").arg(*row.biosType);
    return folded(text);
}

bool sameName(const DriveRow &a, const DriveRow &b)
{
    if (a.biosType || b.biosType)
        return a.biosType == b.biosType && a.biosFamily == b.biosFamily && a.model.isEmpty()
               && b.model.isEmpty();
    return folded(a.maker) == folded(b.maker) && folded(a.model) == folded(b.model);
}

bool sameNumbers(const DriveRow &a, const DriveRow &b)
{
    return a.geometry.cylinders == b.geometry.cylinders && a.geometry.heads == b.geometry.heads
           && a.geometry.sectors == b.geometry.sectors && a.precomp == b.precomp
           && a.withoutPrecomp == b.withoutPrecomp && a.landingZone == b.landingZone;
}

} // namespace

DriveTables readDriveTable(const QString &name, const QByteArray &content)
{
    DriveTables out;
    out.files << name;
    const QStringList lines = QString::fromUtf8(content).split(u'\n');
    std::optional<RowReader> reader;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.trimmed().isEmpty())
            continue;
        const auto fields = splitFields(line);
        if (!fields) {
            out.problems.push_back({name, i + 1, TableProblemKind::UnbalancedQuote, {}});
            continue;
        }
        if (!reader) {
            reader.emplace(name, *fields, out);
            if (!reader->hasRequiredColumns())
                return out;
            continue;
        }
        if (auto row = reader->read(*fields, i + 1)) {
            row->table = name;
            out.rows.push_back(std::move(*row));
        }
    }
    return out;
}

DriveTables loadDriveTables(const QStringList &folders)
{
    DriveTables all;
    std::set<QString> seen;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QStringList names = dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        for (const QString &fileName : names) {
            if (!seen.insert(fileName).second)
                continue;
            const QString name = fileName.chopped(4);
            QFile file(dir.filePath(fileName));
            if (!file.open(QIODevice::ReadOnly)) {
                all.problems.push_back({name, 0, TableProblemKind::Unreadable, {}});
                continue;
            }
            append(all, readDriveTable(name, file.readAll()));
        }
    }
    return all;
}

QStringList driveTableFolders()
{
    const QString program = QString::fromUtf8(program::Command);
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList folders{
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(program + u'/' + DrivesFolder),
        programFolder.filePath(DrivesFolder),
    };
    folders << installedDataFolders(DrivesFolder);
    const auto dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &dataFolder : dataFolders)
        folders << QDir(dataFolder).filePath(program + u'/' + DrivesFolder);
    folders.removeDuplicates();
    return folders;
}

std::uint64_t capacityBytes(const DriveRow &row)
{
    return row.geometry.sectorCount() * SectorBytes;
}

double statedBytes(const StatedCapacity &stated)
{
    switch (stated.unit) {
    case StatedUnit::Bytes: return stated.value;
    case StatedUnit::Megabytes: return stated.value * 1e6;
    case StatedUnit::Mebibytes: return stated.value * 1048576.0;
    }
    return 0;
}

bool statedCapacityMatches(const DriveRow &row)
{
    if (!row.stated)
        return true;
    const double bytes = double(capacityBytes(row));
    if (row.stated->unit == StatedUnit::Bytes)
        return bytes == row.stated->value;
    const double unit = statedBytes({1, row.stated->unit, 1, {}});
    return std::abs(bytes / unit - row.stated->value) < row.stated->step;
}

DriveQuery readDriveQuery(const QString &text, const QLocale &locale)
{
    DriveQuery query;
    const SizeReading reading = readSize(text, SizeUnit::Megabytes, locale);
    if (reading.size && reading.typedUnit) {
        query.size = reading.size;
        return query;
    }
    QString rest = text;
    if (const auto match = typePattern().match(text); match.hasMatch()) {
        query.biosType = wholeNumber(match.captured(1));
        rest.remove(match.capturedStart(), match.capturedLength());
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &word : rest.split(blanks, Qt::SkipEmptyParts))
        if (const QString f = folded(word); !f.isEmpty())
            query.words << f;
    return query;
}

bool driveMatches(const DriveRow &row, const DriveQuery &query)
{
    if (query.size)
        return nearSize(double(capacityBytes(row)), query.size->approximateBytes())
               || (row.stated
                   && nearSize(statedBytes(*row.stated), query.size->approximateBytes()));
    if (query.biosType && row.biosType != query.biosType)
        return false;
    const QString searched = searchedText(row);
    return std::all_of(query.words.begin(), query.words.end(),
                       [&](const QString &word) { return searched.contains(word); });
}

std::vector<std::size_t> findDrives(const std::vector<DriveRow> &rows, const QString &text,
                                    const QLocale &locale)
{
    const DriveQuery query = readDriveQuery(text, locale);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (driveMatches(rows[i], query))
            found.push_back(i);
    // Named models before BIOS types, each in the tables' order.
    std::stable_partition(found.begin(), found.end(),
                          [&](std::size_t i) { return !rows[i].model.isEmpty(); });
    return found;
}

std::vector<std::size_t> disagreeingRows(const std::vector<DriveRow> &rows, std::size_t index)
{
    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i != index && rows[i].source != rows[index].source && sameName(rows[i], rows[index])
            && !sameNumbers(rows[i], rows[index]))
            others.push_back(i);
    return others;
}

} // namespace calc
