// SPDX-License-Identifier: GPL-3.0-or-later
#include "write_report.h"

#include "image_report.h"
#include "report_text.h"

#include <cstring>

namespace image {

namespace {

QString imageFormatText(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Raw: return german("Rohabbild");
    case ImageFormat::VhdFixed: return german("VHD mit fester Größe");
    case ImageFormat::VhdDynamic: return german("dynamische VHD");
    }
    return {};
}

} // namespace

QString writtenSentence(const WriteRequest &request, const WriteResult &result,
                        const QLocale &locale)
{
    QString text = german("„%1“ wurde als %2 angelegt: %3 Platte, Geometrie %4")
                       .arg(request.path, imageFormatText(request.format),
                            bytesText(result.diskBytes, locale), geometryText(request.geometry));
    if (request.format != ImageFormat::Raw && result.footerGeometry != request.geometry)
        text += german(", in der Fußzeile %1").arg(geometryText(result.footerGeometry));
    if (result.fileBytes != result.diskBytes)
        text += german("; die Datei ist %1 groß").arg(bytesText(result.fileBytes, locale));
    return text + QLatin1Char('.');
}

QString derivedGeometryQuestion(const calc::WholeGeometry &geometry, const QLocale &locale)
{
    const calc::WholeGeometry derived = vhdFooterGeometry(geometry);
    return german(
               "Die Geometrie %1 passt nicht in die Fußzeile einer VHD (höchstens 65535 Zylinder, "
               "255 Köpfe und 255 Sektoren je Spur). Soll die Fußzeile stattdessen die aus der "
               "Größe abgeleitete Geometrie %2 tragen? Wer nach der Geometrie geht, sieht dann "
               "%3 statt %4 Byte.")
        .arg(geometryText(geometry), geometryText(derived),
             grouped(derived.sectorCount() * SectorSize, locale),
             grouped(diskBytes(geometry).value_or(0), locale));
}

QString writeErrorText(const WriteRequest &request, const WriteResult &result,
                       const QLocale &locale)
{
    const QString &path = request.path;
    switch (result.error) {
    case WriteError::None: return {};
    case WriteError::Cancelled:
        return german("Das Anlegen von „%1“ wurde abgebrochen; es blieb nichts zurück.").arg(path);
    case WriteError::GeometryInvalid:
        return german("Zylinder, Köpfe und Sektoren je Spur müssen ganze Zahlen ab 1 sein.");
    case WriteError::NeedsDerivedGeometry: return derivedGeometryQuestion(request.geometry, locale);
    case WriteError::VhdTooLarge:
        return german("Eine VHD fasst höchstens 2040 GiB (%1); die Geometrie ergibt %2.")
            .arg(bytesText(result.limitBytes, locale), bytesText(result.diskBytes, locale));
    case WriteError::FileSizeLimit:
        return german("„%1“ würde mit %2 größer als die Dateigrößengrenze dieses Programms "
                      "(ulimit -f) von %3.")
            .arg(path, bytesText(result.fileBytes, locale), bytesText(result.limitBytes, locale));
    case WriteError::FileSystemLimit:
        if (result.limitBytes == 0)
            return german("„%1“ würde mit %2 größer, als das Dateisystem eine Datei werden lässt "
                          "(EFBIG).")
                .arg(path, bytesText(result.fileBytes, locale));
        return german("„%1“ würde mit %2 größer, als das Dateisystem eine Datei werden lässt "
                      "(EFBIG, höchstens %3).")
            .arg(path, bytesText(result.fileBytes, locale), bytesText(result.limitBytes, locale));
    case WriteError::NoSpace:
        return german("Für „%1“ ist nicht genug Platz frei; es blieb nichts zurück.").arg(path);
    case WriteError::NotPermitted:
        return german("In den Ordner von „%1“ darf nicht geschrieben werden.").arg(path);
    case WriteError::ReadOnlyFileSystem:
        return german("Der Ordner von „%1“ liegt auf einem schreibgeschützten Dateisystem.")
            .arg(path);
    case WriteError::FolderMissing: return german("Den Ordner von „%1“ gibt es nicht.").arg(path);
    case WriteError::IsDirectory:
        return german("„%1“ ist ein Ordner; ein Abbild braucht einen Dateinamen.").arg(path);
    case WriteError::IsDevice:
        return german("„%1“ ist ein Gerät oder eine besondere Datei und wird nicht überschrieben.")
            .arg(path);
    case WriteError::Failed:
        return german("„%1“ ließ sich nicht anlegen: %2; es blieb nichts zurück.")
            .arg(path, QString::fromLocal8Bit(std::strerror(result.systemError)));
    }
    return {};
}

} // namespace image
