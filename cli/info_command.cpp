// SPDX-License-Identifier: GPL-3.0-or-later
// orbek-prk info FILE...: what the "Abbild" box shows of each image, its rows
// as text, or as JSON with the model's figures beside them.
#include "calc/file_names.h"
#include "cli/commands.h"
#include "cli/info_ids.h"
#include "image/inspection.h"
#include "image/reports/image_report.h"

namespace cli {
namespace {

QJsonValue orNull(bool present, const QJsonValue &value)
{
    return present ? value : QJsonValue();
}

QJsonObject geometryObject(const image::RecordedGeometry &recorded)
{
    const bool bootSector = recorded.source == image::GeometrySource::BootSector;
    QJsonObject object = jsonGeometry(recorded.geometry);
    object.insert(QStringLiteral("bytes"),
                  jsonProduct(recorded.geometry.sectorCount(), recorded.sectorBytes));
    object.insert(QStringLiteral("sector_size"), qint64(recorded.sectorBytes));
    object.insert(QStringLiteral("source"), geometrySourceId(recorded.source));
    object.insert(QStringLiteral("partition"), recorded.partition);
    object.insert(QStringLiteral("file_system"),
                  orNull(bootSector, fileSystemId(recorded.fileSystem)));
    object.insert(QStringLiteral("cylinders_from_size"), recorded.cylindersFromSize);
    object.insert(QStringLiteral("bytes_left"), jsonCount(recorded.bytesLeft));
    object.insert(QStringLiteral("size_marker"), recorded.sizeMarker);
    object.insert(QStringLiteral("text"), image::geometryChoiceText(recorded));
    return object;
}

QJsonObject partitionObject(const image::PartitionRow &row, std::uint32_t sectorBytes)
{
    const bool gpt = row.scheme == image::PartitionScheme::Gpt;
    return {{QStringLiteral("scheme"), gpt ? QStringLiteral("gpt") : QStringLiteral("mbr")},
            {QStringLiteral("number"), row.number()},
            {QStringLiteral("type"),
             gpt ? QJsonValue(image::guidText(row.gpt.type)) : QJsonValue(row.mbr.type)},
            {QStringLiteral("logical"), !gpt && row.mbr.logical},
            {QStringLiteral("active"), !gpt && row.mbr.active},
            {QStringLiteral("first_sector"), jsonCount(row.firstSector())},
            {QStringLiteral("sectors"), jsonCount(row.sectorCount())},
            {QStringLiteral("bytes"), jsonProduct(row.sectorCount(), sectorBytes)}};
}

QJsonObject bootSectorObject(const image::FoundBootSector &found)
{
    const image::BootSector &boot = found.fields;
    return {{QStringLiteral("partition"), found.partition},
            {QStringLiteral("first_sector"), jsonCount(found.firstSector)},
            {QStringLiteral("file_system"), fileSystemId(boot.fileSystem)},
            {QStringLiteral("heads"), qint64(boot.heads)},
            {QStringLiteral("sectors_per_track"), qint64(boot.sectorsPerTrack)},
            {QStringLiteral("hidden_sectors"), jsonCount(boot.hiddenSectors)},
            {QStringLiteral("bytes_per_sector"), qint64(boot.bytesPerSector)}};
}

QJsonObject findingObject(const image::Finding &finding, const image::Inspection &inspection)
{
    return {{QStringLiteral("severity"), severityId(image::severity(finding.kind))},
            {QStringLiteral("kind"), findingKindId(finding.kind)},
            {QStringLiteral("partition"), finding.partition},
            {QStringLiteral("file_offset"),
             finding.fileOffset ? jsonCount(*finding.fileOffset) : QJsonValue()},
            {QStringLiteral("text"), image::findingSentence(finding, inspection)}};
}

QString partitioningId(const image::Inspection &inspection)
{
    if (inspection.hybridMbr)
        return QStringLiteral("hybrid");
    if (inspection.gpt)
        return QStringLiteral("gpt");
    return inspection.partitionTable ? QStringLiteral("mbr") : QStringLiteral("none");
}

QJsonArray rowsArray(const std::vector<calc::ReportRow> &rows)
{
    QJsonArray array;
    for (const calc::ReportRow &row : rows)
        array.append(QJsonObject{{QStringLiteral("label"), row.label},
                                 {QStringLiteral("value"), row.value},
                                 {QStringLiteral("heading"), row.heading}});
    return array;
}

template<typename Item, typename Convert>
QJsonArray arrayOf(const std::vector<Item> &items, Convert convert)
{
    QJsonArray array;
    for (const Item &item : items)
        array.append(convert(item));
    return array;
}

QJsonObject inspectionObject(const QString &path, const image::Inspection &inspection)
{
    const std::uint32_t unit = inspection.sectorBytes;
    return {
        {QStringLiteral("path"), calc::shownPath(path)},
        {QStringLiteral("format"), formatId(inspection.format)},
        {QStringLiteral("block_device"), inspection.fileKind == image::FileKind::BlockDevice},
        {QStringLiteral("file_size"), jsonCount(inspection.fileBytes)},
        {QStringLiteral("virtual_size"),
         orNull(inspection.diskSizeRead, jsonCount(inspection.diskBytes))},
        {QStringLiteral("format_version"),
         orNull(inspection.formatVersion != 0, qint64(inspection.formatVersion))},
        {QStringLiteral("format_variant"),
         orNull(!inspection.formatVariant.isEmpty(), inspection.formatVariant)},
        {QStringLiteral("sector_size"), qint64(unit)},
        {QStringLiteral("partitioning"), partitioningId(inspection)},
        {QStringLiteral("parent"), orNull(!inspection.parent.isEmpty(), inspection.parent)},
        {QStringLiteral("geometries"), arrayOf(inspection.geometries, geometryObject)},
        {QStringLiteral("partitions"),
         arrayOf(inspection.partitions,
                 [unit](const image::PartitionRow &row) { return partitionObject(row, unit); })},
        {QStringLiteral("boot_sectors"), arrayOf(inspection.bootSectors, bootSectorObject)},
        {QStringLiteral("findings"), arrayOf(inspection.findings,
                                             [&](const image::Finding &finding) {
                                                 return findingObject(finding, inspection);
                                             })},
        {QStringLiteral("text"), image::formatText(inspection)},
        {QStringLiteral("rows"), rowsArray(image::report(path, inspection))},
    };
}

// The box's rows: a heading at the margin, its rows indented under it.
QString rowsText(const std::vector<calc::ReportRow> &rows)
{
    QString text;
    for (const calc::ReportRow &row : rows)
        text += row.heading ? row.label + QLatin1Char('\n')
                            : QStringLiteral("  %1: %2\n").arg(row.label, row.value);
    return text;
}

// 1 where the box shows a fault of the file or a disagreement; notes are answers.
Status statusOf(const image::Inspection &inspection)
{
    for (const image::Finding &finding : inspection.findings) {
        if (image::severity(finding.kind) != image::Severity::Note)
            return Status::Objection;
    }
    return Status::Answered;
}

void describe(QCommandLineParser &parser)
{
    parser.addPositionalArgument(
        QStringLiteral("DATEI"),
        QStringLiteral("Abbilder oder Blockgeräte; sie werden nur gelesen."),
        QStringLiteral("DATEI..."));
}

Status run(const Invocation &call)
{
    const QStringList paths = call.arguments();
    if (paths.isEmpty())
        return call.usageError(QStringLiteral("Mindestens eine Datei angeben."));
    Status status = Status::Answered;
    QJsonArray answers;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths[i];
        const image::FileInspection read = image::inspectFile(path);
        if (!read.inspection) {
            const QString text = image::openErrorText(path, read.error, read.systemError);
            call.error(text);
            answers.append(QJsonObject{{QStringLiteral("path"), calc::shownPath(path)},
                                       {QStringLiteral("error"), openErrorId(read.error)},
                                       {QStringLiteral("text"), text}});
            status = worse(status, Status::FileError);
            continue;
        }
        status = worse(status, statusOf(*read.inspection));
        if (call.json())
            answers.append(inspectionObject(path, *read.inspection));
        else
            printOut((i > 0 ? QStringLiteral("\n") : QString())
                     + rowsText(image::report(path, *read.inspection)));
    }
    if (call.json())
        printJson(answers);
    return status;
}

} // namespace

const Command InfoCommand{
    "info",
    "DATEI...",
    "Zeigt, was ein Abbild verzeichnet (Format, Größen, Geometrien mit ihrer Quelle, "
    "Partitionen, Unstimmigkeiten), wie „Abbild öffnen“.",
    "info --json platte.vhd",
    describe,
    run};

} // namespace cli
