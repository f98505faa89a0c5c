// SPDX-License-Identifier: GPL-3.0-or-later
// orbek-prk create FILE --geometry C/H/S: an empty image of the geometry, as
// "Abbild anlegen" writes it, through the same safe writer.
#include "calc/file_names.h"
#include "cli/commands.h"
#include "cli/writing.h"
#include "image/reports/write_report.h"
#include "image/writing/image_writer.h"

#include <QFileInfo>

#include <variant>

namespace cli {
namespace {

// Without --format: a VHD where the name ends in .vhd, else raw.
image::ImageFormat formatOfName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("vhd"), Qt::CaseInsensitive) == 0
               ? image::ImageFormat::VhdFixed
               : image::ImageFormat::Raw;
}

// What QEMU reads of it, where it reads less than the disk.
QJsonArray notesArray(const image::WriteRequest &request, const image::WriteResult &result)
{
    const QString note = image::qemuReadingNote(request, result);
    return note.isEmpty() ? QJsonArray() : QJsonArray{note};
}

QJsonObject writtenObject(const image::WriteRequest &request, const image::WriteResult &result)
{
    return {{QStringLiteral("path"), calc::shownPath(request.path)},
            {QStringLiteral("written"),
             calc::shownPath(result.written.isEmpty() ? request.path : result.written)},
            {QStringLiteral("format"), formatId(request.format)},
            {QStringLiteral("bytes"), jsonCount(result.diskBytes)},
            {QStringLiteral("file_bytes"), jsonCount(result.fileBytes)},
            {QStringLiteral("geometry"), jsonGeometry(request.geometry)},
            {QStringLiteral("footer_geometry"), request.format == image::ImageFormat::Raw
                                                    ? QJsonValue()
                                                    : jsonGeometry(result.footerGeometry)},
            {QStringLiteral("sparse"), result.sparse},
            {QStringLiteral("notes"), notesArray(request, result)},
            {QStringLiteral("changes"), QJsonArray()}};
}

// The request the options give, or the status after saying what is wrong.
std::variant<image::WriteRequest, Status> request(const Invocation &call)
{
    if (call.arguments().size() != 1)
        return call.usageError(QStringLiteral("Genau eine Datei angeben."));
    if (!call.isSet(QStringLiteral("geometry")))
        return call.usageError(QStringLiteral("Die Geometrie fehlt: --geometry C/H/S."));
    const GeometryReading geometry = readGeometry(call.value(QStringLiteral("geometry")), 3);
    if (geometry.unusable)
        return call.usageError(image::unusableValueText(fieldCaption(*geometry.unusable)));
    if (!geometry.geometry)
        return call.usageError(geometry.problem);
    image::WriteRequest request;
    request.path = call.arguments().first();
    request.geometry = *geometry.geometry;
    request.format = formatOfName(request.path);
    if (call.isSet(QStringLiteral("format"))) {
        const auto format = formatNamed(call.value(QStringLiteral("format")));
        if (!format)
            return call.usageError(
                QStringLiteral("Unbekanntes Format „%1“; bekannt sind %2.")
                    .arg(call.value(QStringLiteral("format")), QString::fromUtf8(FormatNames)));
        request.format = *format;
    }
    request.acceptDerivedVhdGeometry = call.isSet(QStringLiteral("footer-from-size"));
    return request;
}

void describe(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("DATEI"), QStringLiteral("Das neue Abbild."));
    parser.addOption(valueOption({QStringLiteral("g"), QStringLiteral("geometry")},
                                 "Zylinder, Köpfe und Sektoren je Spur.", "C/H/S"));
    parser.addOption(valueOption({QStringLiteral("format")},
                                 "raw, vhd (feste Größe) oder vhd-dynamic; ohne: vhd für einen "
                                 "Namen auf .vhd, sonst raw.",
                                 "FORMAT"));
    parser.addOption({QStringLiteral("footer-from-size"),
                      QStringLiteral("Gibt einer VHD, deren Geometrie nicht in die Fußzeile "
                                     "passt, die aus der Größe abgeleitete.")});
    describeWriting(parser);
}

Status run(const Invocation &call)
{
    auto made = request(call);
    if (const Status *status = std::get_if<Status>(&made))
        return *status;
    image::WriteRequest &request = std::get<image::WriteRequest>(made);
    const image::WriteResult checked = image::checkImage(request);
    if (checked.error == image::WriteError::NeedsDerivedGeometry)
        return refuse(call,
                      image::writeErrorText(request, checked)
                          + QStringLiteral(" Es wurde nichts angelegt; mit --footer-from-size "
                                           "trägt sie die abgeleitete."),
                      writtenObject(request, checked), Status::Objection);
    if (checked.error != image::WriteError::None)
        return refuse(call, image::writeErrorText(request, checked),
                      writtenObject(request, checked),
                      checked.error == image::WriteError::FileSystemLimit
                              || checked.error == image::WriteError::FileSizeLimit
                          ? Status::FileError
                          : Status::Objection);
    if (const auto refused = refuseTarget(call, request, writtenObject(request, checked)))
        return *refused;
    if (call.isSet(QStringLiteral("dry-run"))) {
        printWritten(call, image::plannedSentence(request, checked),
                     writtenObject(request, checked));
        return Status::Answered;
    }
    const image::WriteResult result = image::writeImage(request);
    if (result.error != image::WriteError::None) {
        call.error(image::writeErrorText(request, result));
        return Status::FileError;
    }
    printWritten(call, image::writtenSentence(request, result), writtenObject(request, result));
    return Status::Answered;
}

} // namespace

const Command CreateCommand{
    "create",
    "DATEI",
    "Legt ein leeres Abbild der Geometrie an (roh oder VHD), wie „Abbild anlegen“; ersetzt "
    "nichts ohne --force.",
    "create platte.vhd --geometry 1024/16/63 --format vhd-dynamic",
    describe,
    run};

} // namespace cli
