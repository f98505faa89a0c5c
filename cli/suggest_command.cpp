// SPDX-License-Identifier: GPL-3.0-or-later
// orbek-prk suggest SIZE: the geometry each common rule gives for a size, as
// the "Geometrie vorschlagen" box lists it.
#include "calc/size_geometries.h"
#include "calc/size_geometries_report.h"
#include "cli/commands.h"

#include <algorithm>

namespace cli {
namespace {

// The size's unit where the text names none: bytes, as qemu-img and dd count.
constexpr calc::SizeUnit UnitWithoutName = calc::SizeUnit::Bytes;

QString ruleId(calc::Rule rule)
{
    switch (rule) {
    case calc::Rule::Ata: return QStringLiteral("ata");
    case calc::Rule::Vhd: return QStringLiteral("vhd");
    case calc::Rule::QemuVpc: return QStringLiteral("qemu-vpc");
    case calc::Rule::Heads255: return QStringLiteral("255-heads");
    case calc::Rule::Heads64: return QStringLiteral("64-heads");
    case calc::Rule::LbaAssist: return QStringLiteral("lba-assist");
    case calc::Rule::Bios1024x16: return QStringLiteral("bios-1024-16-63");
    case calc::Rule::Bios1024x255: return QStringLiteral("bios-1024-255-63");
    }
    return {};
}

QJsonValue shortfallId(calc::Shortfall shortfall)
{
    switch (shortfall) {
    case calc::Shortfall::None: return QJsonValue::Null;
    case calc::Shortfall::BelowOneCylinder: return QStringLiteral("below-one-cylinder");
    case calc::Shortfall::BeyondCylinderCount: return QStringLiteral("beyond-cylinder-count");
    case calc::Shortfall::BeyondQemuVpc: return QStringLiteral("beyond-qemu-vpc");
    }
    return {};
}

QJsonObject ruleObject(const calc::Suggestion &s, const calc::SuggestionText &text)
{
    const auto &geometry = s.result.geometry;
    QJsonArray limits;
    for (const char *limit : s.crossedLimits)
        limits.append(QString::fromUtf8(limit));
    const bool added = s.addedSectors > 0;
    return {
        {QStringLiteral("rule"), ruleId(s.rule)},
        {QStringLiteral("cylinders"),
         geometry ? QJsonValue(qint64(geometry->cylinders)) : QJsonValue()},
        {QStringLiteral("heads"), geometry ? QJsonValue(qint64(geometry->heads)) : QJsonValue()},
        {QStringLiteral("sectors"),
         geometry ? QJsonValue(qint64(geometry->sectors)) : QJsonValue()},
        {QStringLiteral("bytes"),
         geometry ? jsonBytesOfSectors(s.result.capacitySectors) : QJsonValue()},
        {QStringLiteral("difference"),
         geometry ? jsonBytesOfSectors(added ? s.addedSectors : s.unusedSectors, !added)
                  : QJsonValue()},
        {QStringLiteral("shortfall"), shortfallId(s.result.shortfall)},
        {QStringLiteral("capped"), s.result.capped},
        {QStringLiteral("size_in_footer"), s.result.sizeInFooter},
        {QStringLiteral("crossed_limits"), limits},
        {QStringLiteral("text"), QJsonObject{{QStringLiteral("rule"), text.rule},
                                             {QStringLiteral("geometry"), text.geometry},
                                             {QStringLiteral("capacity"), text.capacity},
                                             {QStringLiteral("difference"), text.difference},
                                             {QStringLiteral("limits"), text.limits}}},
    };
}

void printJsonAnswer(const calc::DiskSize &size, const std::vector<calc::Suggestion> &suggestions,
                     const std::vector<calc::SuggestionText> &texts, calc::SizeUnit unit)
{
    QJsonArray rules;
    for (std::size_t i = 0; i < suggestions.size(); ++i)
        rules.append(ruleObject(suggestions[i], texts[i]));
    printJson(QJsonObject{
        {QStringLiteral("size"),
         QJsonObject{{QStringLiteral("bytes"), jsonExactNumber(calc::bytesText(size))},
                     {QStringLiteral("sectors"), jsonCount(size.sectors)},
                     {QStringLiteral("leftover_bytes"), jsonExactNumber(calc::leftoverText(size))},
                     {QStringLiteral("text"), calc::sizeSummary(size, unit)}}},
        {QStringLiteral("rules"), rules},
    });
}

// The box's table as lines: the rule, then its columns indented under their captions.
void printText(const calc::DiskSize &size, const std::vector<calc::SuggestionText> &texts,
               calc::SizeUnit unit)
{
    const auto columns = calc::suggestionColumns();
    qsizetype width = 0;
    for (std::size_t i = 1; i < columns.size(); ++i)
        width = std::max(width, columns[i].size());
    QString out = calc::sizeSummary(size, unit) + QLatin1Char('\n');
    for (const calc::SuggestionText &row : texts) {
        out += QLatin1Char('\n') + row.rule + QLatin1Char('\n');
        const std::array<QString, 4> cells{row.geometry, row.capacity, row.difference, row.limits};
        for (std::size_t i = 0; i < cells.size(); ++i)
            out += QStringLiteral("  %1  %2\n")
                       .arg(QString(columns[i + 1] + QLatin1Char(':')).leftJustified(width + 1),
                            cells[i]);
    }
    printOut(out);
}

void describe(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("GRÖSSE"),
                                 QStringLiteral("Die Größe, wie ein Etikett oder ein Programm "
                                                "sie nennt (40GB, \"40 GB\", 78165360s, 2TiB; "
                                                "ein Bruch mit dem Dezimalzeichen der "
                                                "Spracheinstellung: 1.5TiB, deutsch 1,5TiB); "
                                                "ohne Einheit in Byte."));
}

Status run(const Invocation &call)
{
    const QStringList arguments = call.arguments();
    if (arguments.size() != 1)
        return call.usageError(QStringLiteral("Genau eine Größe angeben."));
    const calc::SizeReading reading = calc::readSize(arguments.first(), UnitWithoutName);
    if (!reading.size)
        return call.usageError(calc::problemText(reading.problem));
    const calc::SizeUnit unit = reading.typedUnit.value_or(UnitWithoutName);
    const auto suggestions = calc::suggest(*reading.size);
    const auto texts = calc::suggestionTexts(suggestions, unit);
    if (call.json())
        printJsonAnswer(*reading.size, suggestions, texts, unit);
    else
        printText(*reading.size, texts, unit);
    return Status::Answered;
}

} // namespace

const Command SuggestCommand{
    "suggest",
    "GRÖSSE",
    "Nennt für eine Größe die Geometrie jeder gängigen Regel, wie „Geometrie vorschlagen“.",
    "suggest \"40 GB\"",
    describe,
    run};

} // namespace cli
