// SPDX-License-Identifier: GPL-3.0-or-later
// orbek-prk convert IMAGE NEW --format FORMAT: the image's disk in another
// format, optionally padded to whole cylinders, as "Abbild umwandeln" writes it.
#include "cli/commands.h"
#include "cli/copy_command.h"
#include "cli/writing.h"
#include "image/reports/write_report.h"
#include "image/writing/convert.h"

#include <QFileInfo>

namespace cli {
namespace {

CopyPlan planned(const image::ConvertPlan &plan)
{
    CopyPlan copy{
        image::conversionSummary(plan), image::conversionRows(plan), {}, {}, plan.writable(), {}};
    for (const image::ConvertRefusal &refusal : plan.refusals)
        copy.refusals << image::conversionRefusalSentence(refusal);
    copy.notes = image::planNotes(plan);
    copy.json = {{QStringLiteral("format"), formatId(plan.request.format)},
                 {QStringLiteral("bytes"), jsonCount(plan.diskBytes)},
                 {QStringLiteral("source_bytes"), jsonCount(plan.sourceDiskBytes)},
                 {QStringLiteral("padded"), plan.padded()},
                 {QStringLiteral("geometry"), plan.padded() && plan.padGeometry.cylinders != 0
                                                  ? jsonGeometry(plan.padGeometry)
                                                  : QJsonValue()},
                 {QStringLiteral("footer_geometry"),
                  plan.footerGeometry ? jsonGeometry(*plan.footerGeometry) : QJsonValue()},
                 {QStringLiteral("qemu_bytes"), jsonCount(plan.qemuBytes())}};
    return copy;
}

void describe(QCommandLineParser &parser)
{
    describeCopy(parser);
    parser.addOption(valueOption({QStringLiteral("format")},
                                 "raw, vhd (feste Größe) oder vhd-dynamic.", "FORMAT"));
    parser.addOption({QStringLiteral("pad-cylinders"),
                      QStringLiteral("Füllt die Platte mit Nullen auf ganze Zylinder auf: der "
                                     "Geometrie von --geometry, sonst der des Abbilds.")});
    parser.addOption(valueOption({QStringLiteral("g"), QStringLiteral("geometry")},
                                 "Die Geometrie für die VHD-Fußzeile und das Auffüllen; ohne: die "
                                 "des Abbilds.",
                                 "C/H/S"));
    parser.addOption({QStringLiteral("exact-size"), ExactSizeHelp});
}

Status run(const Invocation &call)
{
    if (!call.isSet(QStringLiteral("format")))
        return call.usageError(
            QStringLiteral("Das Format fehlt: --format %1.").arg(QString::fromUtf8(FormatNames)));
    const auto format = formatNamed(call.value(QStringLiteral("format")));
    if (!format)
        return call.usageError(
            QStringLiteral("Unbekanntes Format „%1“; bekannt sind %2.")
                .arg(call.value(QStringLiteral("format")), QString::fromUtf8(FormatNames)));
    image::ConvertRequest request;
    request.format = *format;
    const bool fields = call.isSet(QStringLiteral("geometry"));
    if (fields) {
        const GeometryReading geometry = readGeometry(call.value(QStringLiteral("geometry")), 3);
        if (geometry.unusable)
            return call.usageError(image::unusableValueText(fieldCaption(*geometry.unusable)));
        if (!geometry.geometry)
            return call.usageError(geometry.problem);
        request.fields = *geometry.geometry;
    }
    request.footer = fields ? image::FooterFrom::Given : image::FooterFrom::Image;
    request.exactSize = call.isSet(QStringLiteral("exact-size"));
    if (call.isSet(QStringLiteral("pad-cylinders")))
        request.pad = fields ? image::PadTo::FieldCylinders : image::PadTo::RecordedCylinders;
    image::ConvertPlan plan;
    return runCopy(
        call,
        [&](const image::FileSource &source) {
            const QString path = call.arguments().first(); // its extents lie beside it
            request.beside = image::besideImage(path);
            request.fileName = QFileInfo(path).fileName();
            plan = image::planConversion(source, request);
            return planned(plan);
        },
        [&](const image::FileSource &source, const QString &target, bool replace) {
            return image::writeConverted(source, plan, target, {}, replace);
        },
        [&](const QString &target, const image::CopyResult &result) {
            return image::convertedSentence(target, plan, result);
        });
}

} // namespace

const Command ConvertCommand{
    "convert",
    "ABBILD NEU",
    "Schreibt die Platte des Abbilds in einem anderen Format (roh oder VHD), auf Wunsch auf ganze "
    "Zylinder aufgefüllt, wie „Abbild umwandeln“; das Abbild bleibt unberührt.",
    "convert platte.img platte.vhd --format vhd --pad-cylinders",
    describe,
    run};

} // namespace cli
