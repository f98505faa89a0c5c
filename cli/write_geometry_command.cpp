// SPDX-License-Identifier: GPL-3.0-or-later
// orbek-prk write-geometry IMAGE NEW --geometry H/S: a copy of the image with
// the geometry written into its partition table, boot sectors and VHD
// footer, as "Geometrie ins Abbild schreiben" writes it.
#include "cli/commands.h"
#include "cli/copy_command.h"
#include "cli/info_ids.h"
#include "image/writing/mend.h"

namespace cli {
namespace {

QString placeId(image::MendPlace place)
{
    switch (place) {
    case image::MendPlace::PartitionTable: return QStringLiteral("partition-table");
    case image::MendPlace::ExtendedLink: return QStringLiteral("extended-link");
    case image::MendPlace::BootSector: return QStringLiteral("boot-sector");
    case image::MendPlace::BackupBootSector: return QStringLiteral("backup-boot-sector");
    case image::MendPlace::VhdFooter: return QStringLiteral("vhd-footer");
    case image::MendPlace::VhdFooterCopy: return QStringLiteral("vhd-footer-copy");
    case image::MendPlace::VhdDynamicHeader: return QStringLiteral("vhd-dynamic-header");
    }
    return {};
}

QString fieldId(image::MendField field)
{
    switch (field) {
    case image::MendField::FirstChs: return QStringLiteral("first-chs");
    case image::MendField::LastChs: return QStringLiteral("last-chs");
    case image::MendField::SectorsPerTrack: return QStringLiteral("sectors-per-track");
    case image::MendField::Heads: return QStringLiteral("heads");
    case image::MendField::VhdGeometry: return QStringLiteral("vhd-geometry");
    case image::MendField::VhdCurrentSize: return QStringLiteral("vhd-current-size");
    case image::MendField::VhdChecksum: return QStringLiteral("vhd-checksum");
    case image::MendField::VhdTableEntries: return QStringLiteral("vhd-table-entries");
    case image::MendField::VhdHeaderChecksum: return QStringLiteral("vhd-header-checksum");
    }
    return {};
}

QString hexBytes(const std::vector<std::uint8_t> &bytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex());
}

QJsonArray fieldsArray(const image::MendPlan &plan)
{
    QJsonArray array;
    for (const image::MendChange &change : plan.changes)
        array.append(QJsonObject{{QStringLiteral("place"), placeId(change.place)},
                                 {QStringLiteral("field"), fieldId(change.field)},
                                 {QStringLiteral("partition"), change.partition},
                                 {QStringLiteral("file_offset"), jsonCount(change.fileOffset)},
                                 {QStringLiteral("before"), hexBytes(change.before)},
                                 {QStringLiteral("after"), hexBytes(change.after)}});
    return array;
}

CopyPlan planned(const image::MendPlan &plan)
{
    CopyPlan copy{image::mendSummary(plan), image::mendRows(plan), {}, {}, plan.writable(), {}};
    for (const image::MendRefusal &refusal : plan.refusals)
        copy.refusals << image::mendRefusalSentence(refusal, plan);
    copy.notes = image::planNotes(plan);
    QJsonObject geometry = jsonGeometry(plan.geometry);
    if (plan.geometry.cylinders == 0) { // heads and sectors only: no cylinders, no size
        geometry.insert(QStringLiteral("cylinders"), QJsonValue());
        geometry.remove(QStringLiteral("bytes"));
    }
    copy.json = {{QStringLiteral("format"), formatId(plan.format)}, // the copy's, as the image's
                 {QStringLiteral("geometry"), geometry},
                 {QStringLiteral("bytes"), jsonCount(plan.diskBytes)},
                 {QStringLiteral("padded_bytes"),
                  plan.padded() ? jsonCount(plan.paddedBytes) : QJsonValue()},
                 {QStringLiteral("qemu_bytes"), jsonCount(plan.qemuBytes())},
                 {QStringLiteral("fields"), fieldsArray(plan)}};
    return copy;
}

void describe(QCommandLineParser &parser)
{
    describeCopy(parser);
    parser.addOption(valueOption({QStringLiteral("g"), QStringLiteral("geometry")},
                                 "Köpfe und Sektoren je Spur (H/S); C/H/S für die Zylinder einer "
                                 "VHD-Fußzeile (ohne: so viele, wie die Platte fasst).",
                                 "H/S"));
    parser.addOption({QStringLiteral("exact-size"), ExactSizeHelp});
}

Status run(const Invocation &call)
{
    if (!call.isSet(QStringLiteral("geometry")))
        return call.usageError(QStringLiteral("Die Geometrie fehlt: --geometry H/S."));
    const QString text = call.value(QStringLiteral("geometry"));
    const GeometryReading geometry = readGeometry(text, text.count(QLatin1Char('/')) == 2 ? 3 : 2);
    if (geometry.unusable)
        return call.usageError(
            QStringLiteral("„%1“ ist keine ganze Zahl von 1 bis 4294967295 für %2.")
                .arg(text, fieldCaption(*geometry.unusable)));
    if (!geometry.geometry)
        return call.usageError(QStringLiteral("„%1“ hat nicht die Form H/S oder C/H/S.").arg(text));
    image::MendPlan plan;
    return runCopy(
        call,
        [&](const image::FileSource &source) {
            plan = image::planGeometry(source, *geometry.geometry,
                                       call.isSet(QStringLiteral("exact-size")));
            return planned(plan);
        },
        [&](const image::FileSource &source, const QString &target, bool replace) {
            return image::writeMended(source, plan, target, {}, replace);
        },
        [&](const QString &target, const image::CopyResult &result) {
            return image::mendedSentence(target, plan, result);
        });
}

} // namespace

const Command WriteGeometryCommand{
    "write-geometry",
    "ABBILD NEU",
    "Schreibt eine Kopie des Abbilds mit neuer Geometrie in Partitionstabelle, Bootsektoren und "
    "VHD-Fußzeile, wie „Geometrie ins Abbild schreiben“; das Abbild bleibt unberührt.",
    "write-geometry alt.img neu.img --geometry 255/63",
    describe,
    run};

} // namespace cli
