// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/reports/write_report.h"

#include "calc/file_names.h"
#include "image/platform/platform.h"
#include "image/reports/image_report.h"
#include "image/reports/report_text.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace image {

namespace {

// C x H x S x 512 exactly, also where it exceeds 64 bits (at most 2^105).
QString exactDiskBytesText(const calc::WholeGeometry &g, const QLocale &locale)
{
    __extension__ using Wide = unsigned __int128;
    Wide bytes = Wide(g.cylinders) * g.heads * g.sectors * SectorSize;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(bytes % 10)));
        bytes /= 10;
    } while (bytes != 0);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, calc::digitGroupSeparator(locale));
    return german("%1 Byte").arg(digits);
}

QString fileSizeText(const WriteRequest &request, const WriteResult &result, const QLocale &locale)
{
    if (result.fileBytes == 0) // the size did not fit in 64 bits
        return exactDiskBytesText(request.geometry, locale);
    return bytesText(result.fileBytes, locale);
}

// What holes mean for the space the disk takes: said, and warned about.
QString spaceText(const WriteResult &result, const QLocale &locale)
{
    if (!result.sparse)
        return {};
    QString text = german(" Die Datei belegt jetzt %1; den Rest belegt sie erst, wenn auf die "
                          "Platte geschrieben wird.")
                       .arg(bytesText(result.allocatedBytes, locale));
    const std::uint64_t rest = result.fileBytes - std::min(result.fileBytes, result.allocatedBytes);
    if (result.freeBytes < rest)
        text += german(" Achtung: Auf dem Dateisystem sind nur %1 frei, ganz beschrieben braucht "
                       "die Platte %2 mehr.")
                    .arg(bytesText(result.freeBytes, locale), bytesText(rest, locale));
    return text;
}

// What a failure left: nothing, or the file that could not be removed.
QString leftText(const Aftermath &aftermath)
{
    if (aftermath.left.isEmpty())
        return german(" Es blieb nichts zurück.");
    return german(" Zurück blieb die unvollständige Datei „%1“, die sich nicht löschen ließ; sie "
                  "kann gelöscht werden.")
        .arg(calc::shownPath(aftermath.left));
}

QString failedText(const QString &path, const WriteResult &result)
{
    return german("„%1“ wurde nicht angelegt: %2")
               .arg(calc::shownPath(path), systemErrorText(result.systemError))
           + leftText(result.aftermath);
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

QString imageFormatText(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Raw: return german("Rohabbild");
    case ImageFormat::VhdFixed: return german("VHD mit fester Größe");
    case ImageFormat::VhdDynamic: return german("dynamische VHD");
    }
    return {};
}

QString writtenSentence(const WriteRequest &request, const WriteResult &result,
                        const QLocale &locale)
{
    const QString written
        = calc::shownPath(result.written.isEmpty() ? request.path : result.written);
    QString text
        = german("„%1“ wurde als %2 angelegt").arg(written, imageFormatText(request.format));
    if (result.throughLink)
        text += german(" (über den Verweis „%1“)").arg(calc::shownPath(request.path));
    text += german(": eine Platte von %1, Geometrie %2")
                .arg(bytesText(result.diskBytes, locale), geometryText(request.geometry));
    if (request.format != ImageFormat::Raw && result.footerGeometry != request.geometry)
        text += german(", in der Fußzeile %1").arg(geometryText(result.footerGeometry));
    if (result.fileBytes != result.diskBytes)
        text += german("; die Datei ist %1 groß").arg(bytesText(result.fileBytes, locale));
    text += QLatin1Char('.') + spaceText(result, locale);
    if (const QString note = qemuReadingNote(request, result, locale); !note.isEmpty())
        text += QLatin1Char(' ') + note;
    return text + aftermathText(result.aftermath);
}

QString qemuReadingNote(const WriteRequest &request, const WriteResult &result,
                        const QLocale &locale)
{
    if (request.format == ImageFormat::Raw)
        return {};
    const std::uint64_t qemu
        = qemuVhdBytes(newVhdFooter(request.format, result.diskBytes, result.footerGeometry));
    if (qemu >= result.diskBytes)
        return {};
    return german("QEMU liest sie nach der Geometrie %1 der Fußzeile als %2, %3 weniger als die "
                  "Platte hat; die letzten Sektoren fehlen ihm.")
        .arg(geometryText(result.footerGeometry), bytesText(qemu, locale),
             bytesText(result.diskBytes - qemu, locale));
}

QString aftermathText(const Aftermath &aftermath)
{
    QString text;
    if (aftermath.ownerChanged)
        text += german(" Die Datei gehört jetzt diesem Benutzer, nicht mehr ihrem bisherigen "
                       "Besitzer.");
    QStringList privileges;
    if (aftermath.droppedModeBits & 04000)
        privileges << german("das Setuid-Bit");
    if (aftermath.droppedModeBits & 02000)
        privileges << german("das Setgid-Bit");
    if (aftermath.droppedCapabilities)
        privileges << german("die Capabilities (security.capability)");
    if (!privileges.isEmpty())
        text += german(" Die neue Datei hat nicht %1 der alten (ein Abbild ist kein Programm).")
                    .arg(privileges.join(german(" und ")));
    if (aftermath.modeNotKept)
        text += german(" Das Dateisystem setzt keine Zugriffsrechte; die Datei hat die, die es "
                       "jeder Datei gibt.");
    QStringList dropped;
    for (const QString &name : aftermath.droppedAttributes)
        dropped << (name == u"system.posix_acl_access" ? german("die Zugriffsliste (ACL)")
                                                       : german("„%1“").arg(name));
    if (!dropped.isEmpty())
        text += german(" Nicht übernommen von der alten Datei (das darf dieser Benutzer nicht "
                       "setzen): %1.")
                    .arg(dropped.join(german(", ")));
    return text;
}

QString plannedSentence(const WriteRequest &request, const WriteResult &checked,
                        const QLocale &locale)
{
    QString text = german("„%1“ würde als %2 angelegt: eine Platte von %3, Geometrie %4")
                       .arg(calc::shownPath(request.path), imageFormatText(request.format),
                            bytesText(checked.diskBytes, locale), geometryText(request.geometry));
    if (request.format != ImageFormat::Raw && checked.footerGeometry != request.geometry)
        text += german(", in der Fußzeile %1").arg(geometryText(checked.footerGeometry));
    if (checked.fileBytes != checked.diskBytes)
        text += german("; die Datei wäre %1 groß").arg(bytesText(checked.fileBytes, locale));
    text += QLatin1Char('.');
    if (const QString note = qemuReadingNote(request, checked, locale); !note.isEmpty())
        text += QLatin1Char(' ') + note;
    return text;
}

QString unusableValueText(const QString &caption)
{
    return german("Für ein Abbild muss im Feld „%1“ eine ganze Zahl von 1 bis 4294967295 stehen.\n"
                  "Es wurde nichts angelegt.")
        .arg(caption);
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

QString replaceFacts(const TargetFile &target)
{
    QString text = german("„%1“ gibt es schon.").arg(calc::shownPath(target.asked));
    if (target.link)
        text += german(" Es ist ein Verweis auf „%1“; ersetzt wird „%1“.")
                    .arg(calc::shownPath(target.written));
    if (target.links == 2)
        text += german(" Die Datei hat noch einen weiteren Namen (einen harten Verweis); unter "
                       "ihm bleibt der alte Inhalt.");
    else if (target.links > 2)
        text += german(" Die Datei hat noch %1 weitere Namen (harte Verweise); unter ihnen bleibt "
                       "der alte Inhalt.")
                    .arg(target.links - 1);
    if (target.writeProtected)
        text += german(" Die Datei ist schreibgeschützt.");
    return text;
}

QString replaceQuestion(const TargetFile &target)
{
    return replaceFacts(target)
           + german(" Soll die Datei „%1“ ersetzt werden?").arg(target.written);
}

QString danglingLinkFacts(const TargetFile &target)
{
    return german("„%1“ ist ein Verweis auf „%2“, das es nicht gibt.")
        .arg(calc::shownPath(target.asked), calc::shownPath(target.written));
}

QString danglingLinkQuestion(const TargetFile &target)
{
    return danglingLinkFacts(target)
           + german(" Soll „%1“ angelegt werden?").arg(calc::shownPath(target.written));
}

QString formatQuestion(const QString &path, ImageFormat named, ImageFormat chosen)
{
    const QFileInfo info(path);
    return german("Der Name „%1“ endet auf „.%2“ (%3), gewählt ist aber %4. In welchem Format soll "
                  "das Abbild angelegt werden?")
        .arg(info.fileName(), info.suffix(), imageFormatText(named), imageFormatText(chosen));
}

QString leftoverFacts(const QString &folder, const QStringList &files, const QLocale &locale)
{
    std::uint64_t bytes = 0;
    for (const QString &file : files)
        bytes += platform::fileSize(file).value_or(0);
    return german("Im Ordner „%1“ liegen %2 Reste (%3) eines Anlegens, das nicht zu Ende kam: "
                  "%4.")
        .arg(calc::shownPath(folder), QString::number(files.size()), bytesText(bytes, locale),
             calc::shownPath(files.join(german(", "))));
}

QString leftoverQuestion(const QString &folder, const QStringList &files, const QLocale &locale)
{
    return leftoverFacts(folder, files, locale) + german(" Sollen sie entfernt werden?");
}

QString writeErrorText(const WriteRequest &request, const WriteResult &result,
                       const QLocale &locale)
{
    const QString path = calc::shownPath(request.path);
    switch (result.error) {
    case WriteError::None: return {};
    case WriteError::Cancelled:
        return german("Das Anlegen von „%1“ wurde abgebrochen.").arg(path)
               + leftText(result.aftermath);
    case WriteError::GeometryInvalid:
        return german("Zylinder, Köpfe und Sektoren je Spur müssen ganze Zahlen ab 1 sein.");
    case WriteError::NeedsDerivedGeometry: return derivedGeometryQuestion(request.geometry, locale);
    case WriteError::VhdTooLarge:
        return german("Eine VHD fasst höchstens 2040 GiB (%1); die Geometrie ergibt %2.")
            .arg(bytesText(result.limitBytes, locale), bytesText(result.diskBytes, locale));
    case WriteError::FileSizeLimit:
        if (result.fileBytes == 0 && request.geometry == calc::WholeGeometry{}) // a copy's size
            return german("„%1“ stieß beim Schreiben an die Dateigrößengrenze dieses Programms "
                          "(ulimit -f) von %2 und wurde nicht angelegt.")
                       .arg(path, bytesText(result.limitBytes, locale))
                   + leftText(result.aftermath);
        return german("„%1“ wäre mit %2 größer als die Dateigrößengrenze dieses Programms "
                      "(ulimit -f) von %3.")
                   .arg(path, fileSizeText(request, result, locale),
                        bytesText(result.limitBytes, locale))
               + leftText(result.aftermath);
    case WriteError::FileSystemLimit:
        if (result.limitBytes == 0)
            return german("„%1“ wäre mit %2 größer, als das Dateisystem eine Datei werden lässt.")
                .arg(path, fileSizeText(request, result, locale));
        return german("„%1“ wäre mit %2 größer, als eine Datei werden kann (höchstens %3).")
            .arg(path, fileSizeText(request, result, locale), bytesText(result.limitBytes, locale));
    case WriteError::NotPermitted:
        if (result.systemError == EACCES)
            return german("„%1“ darf von diesem Benutzer nicht geschrieben werden; es wurde nichts "
                          "verändert.")
                .arg(path);
        return failedText(path, result);
    case WriteError::FolderNotPermitted:
        return german("In den Ordner „%1“ darf dieser Benutzer keine Datei schreiben; „%2“ wurde "
                      "nicht angelegt, es wurde nichts verändert.")
            .arg(
                calc::shownPath(folderOf(result.written.isEmpty() ? request.path : result.written)),
                path);
    case WriteError::IsDirectory:
        return german("„%1“ ist ein Ordner; ein Abbild braucht einen Dateinamen.").arg(path);
    case WriteError::IsDevice:
        return german("„%1“ ist ein Gerät oder eine besondere Datei und wird nicht überschrieben.")
            .arg(path);
    case WriteError::WriteProtected:
        return german("„%1“ ist schreibgeschützt und wurde nicht ersetzt.").arg(path);
    case WriteError::SourceUnreadable:
        return german("Das Abbild ließ sich beim Kopieren nicht lesen oder hat sich seit dem "
                      "Öffnen geändert; „%1“ wurde nicht angelegt.")
            .arg(path);
    case WriteError::IsSource:
        return german("„%1“ ist das Abbild, das gerade gelesen wird, und wird nicht überschrieben.")
            .arg(path);
    case WriteError::OtherOwner:
        return german("„%1“ gehört einem anderen Benutzer, und in diesem Ordner (Sticky-Bit) darf "
                      "nur der Besitzer eine Datei ersetzen; es wurde nichts verändert.")
            .arg(path);
    case WriteError::NoSpace:
    case WriteError::ReadOnlyFileSystem:
    case WriteError::FolderMissing:
    case WriteError::Failed: return failedText(path, result);
    }
    return {};
}

} // namespace image
