// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_report.h"

#include "report_text.h"

namespace image {

namespace {

QString hexText(std::uint64_t value)
{
    return QStringLiteral("0x%1")
        .arg(value, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

enum class Severity { FileFault, Disagreement, Note };

Severity severity(FindingKind kind)
{
    switch (kind) {
    case FindingKind::DataInParent:
    case FindingKind::GptNoGeometry:
    case FindingKind::PartitionChsBeyond:
    case FindingKind::VhdSizeMarker: return Severity::Note;
    case FindingKind::VhdGeometryBytes:
    case FindingKind::PartitionChsUnusable:
    case FindingKind::PartitionPastEnd:
    case FindingKind::GeometriesDiffer:
    case FindingKind::BootSectorHiddenSectors:
    case FindingKind::NotWholeSectors:
    case FindingKind::NotWholeCylinders: return Severity::Disagreement;
    default: return Severity::FileFault;
    }
}

QString severityLabel(FindingKind kind)
{
    switch (severity(kind)) {
    case Severity::FileFault: return german("Fehler in der Datei");
    case Severity::Disagreement: return german("Unstimmigkeit");
    case Severity::Note: return german("Hinweis");
    }
    return {};
}

const RecordedGeometry *recorded(const Inspection &inspection, GeometrySource source)
{
    for (const RecordedGeometry &entry : inspection.geometries) {
        if (entry.source == source)
            return &entry;
    }
    return nullptr;
}

QString sourceName(GeometrySource source)
{
    switch (source) {
    case GeometrySource::VhdFooter: return german("der VHD-Fußzeile");
    case GeometrySource::PartitionTable: return german("der Partitionstabelle");
    case GeometrySource::BootSector: return german("des Bootsektors");
    }
    return {};
}

QString moreOrLess(std::uint64_t bytes, std::uint64_t against, const QLocale &locale)
{
    return bytes < against ? german("%1 Byte weniger").arg(grouped(against - bytes, locale))
                           : german("%1 Byte mehr").arg(grouped(bytes - against, locale));
}

QString leftOverText(std::uint64_t bytes, const QLocale &locale)
{
    return bytes == 1 ? german("1 Byte bleibt übrig")
                      : german("%1 Byte bleiben übrig").arg(grouped(bytes, locale));
}

QString fileFaultSentence(const Finding &f, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    switch (f.kind) {
    case FindingKind::ReadFailed:
        return german("Das Abbild ließ sich bei Byte %1 nicht lesen.").arg(value);
    case FindingKind::VhdFooterChecksum:
        return german("Die Prüfsumme der VHD-Fußzeile stimmt nicht (verzeichnet %1, berechnet %2): "
                      "die Fußzeile ist beschädigt.")
            .arg(hexText(f.value), hexText(f.other));
    case FindingKind::VhdFooterAtStartOnly:
        return german(
            "Am Ende der Datei fehlt die VHD-Fußzeile, gelesen wird ihre Kopie am Anfang: "
            "die Datei ist wohl abgeschnitten.");
    case FindingKind::VhdFootersDiffer:
        return german("Die Kopie der VHD-Fußzeile am Anfang der Datei weicht von der Fußzeile am "
                      "Ende ab.");
    case FindingKind::VhdUnknownType:
        return german("Die VHD-Fußzeile nennt die unbekannte Plattenart %1, die Platte wird nicht "
                      "gelesen.")
            .arg(f.value);
    case FindingKind::VhdTooLarge:
        return german("Die VHD ist mit %1 Byte größer als die höchstens zulässigen 2040 GiB.")
            .arg(value);
    case FindingKind::VhdFixedDataShort:
        return german("Der Datei fehlen %1 Byte der Platte: sie ist kürzer, als die VHD-Fußzeile "
                      "angibt.")
            .arg(value);
    case FindingKind::VhdHeaderMissing:
        return german(
            "Der Kopf der dynamischen VHD fehlt an der Stelle, die die Fußzeile nennt; die "
            "Platte wird nicht gelesen.");
    case FindingKind::VhdHeaderChecksum:
        return german("Die Prüfsumme des Kopfes der dynamischen VHD stimmt nicht (verzeichnet %1, "
                      "berechnet %2).")
            .arg(hexText(f.value), hexText(f.other));
    case FindingKind::VhdBlockSizeInvalid:
        return german("Die Blockgröße von %1 Byte im Kopf der dynamischen VHD ist ungültig, die "
                      "Platte wird nicht gelesen.")
            .arg(value);
    case FindingKind::VhdTableTooSmall:
        return german("Die Blocktabelle der VHD hat %1 Einträge, ihre Größe braucht aber %2.")
            .arg(value, other);
    case FindingKind::VhdTablePastEnd:
        return german(
                   "Die Blocktabelle der VHD reicht bis Byte %1, die Datei hat aber nur %2 Byte: "
                   "sie ist abgeschnitten.")
            .arg(value, other);
    case FindingKind::VhdBlockOutside:
        return german("Ein Eintrag der Blocktabelle zeigt auf Byte %1, hinter das Ende der Datei "
                      "(%2 Byte).")
            .arg(value, other);
    case FindingKind::Qcow2HeaderInvalid:
        return german(
            "Der qcow2-Kopf nennt eine ungültige Version oder Clustergröße, die Platte wird "
            "nicht gelesen.");
    case FindingKind::Qcow2Encrypted:
        return german(
            "Das qcow2-Abbild ist verschlüsselt, Partitionstabelle und Bootsektor bleiben "
            "ungelesen.");
    case FindingKind::Qcow2UnknownFeatures:
        return german("Das qcow2-Abbild verlangt Merkmale, die hier nicht gelesen werden (%1), die "
                      "Platte wird nicht gelesen.")
            .arg(hexText(f.value));
    case FindingKind::Qcow2TablePastEnd:
        return german("Die L1-Tabelle des qcow2-Abbilds reicht bis Byte %1, die Datei hat aber nur "
                      "%2 Byte: sie ist abgeschnitten.")
            .arg(value, other);
    case FindingKind::Qcow2TableTooSmall:
        return german(
                   "Die L1-Tabelle des qcow2-Abbilds reicht nur für %1 Byte, die Platte soll aber "
                   "%2 Byte groß sein.")
            .arg(value, other);
    case FindingKind::Qcow2ClusterOutside:
        return german("Ein Eintrag der L1- oder L2-Tabelle zeigt auf Byte %1, hinter das Ende der "
                      "Datei (%2 Byte).")
            .arg(value, other);
    case FindingKind::Qcow2Compressed:
        return german(
            "Die ersten Sektoren des qcow2-Abbilds sind komprimiert und werden hier nicht "
            "gelesen.");
    default: return {};
    }
}

QString disagreementSentence(const Finding &f, const Inspection &inspection, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    switch (f.kind) {
    case FindingKind::DataInParent:
        return german("Die ersten Sektoren liegen in der Elterndatei, die nicht geöffnet wird; "
                      "Partitionstabelle und Bootsektor bleiben ungelesen.");
    case FindingKind::GptNoGeometry:
        return german("Die Platte ist mit GPT partitioniert, ihr Schutz-MBR verzeichnet keine "
                      "Geometrie.");
    case FindingKind::PartitionChsBeyond:
        return german("Die Partitionstabelle trägt nur CHS-Adressen jenseits von 1023/254/63 und "
                      "verzeichnet daher keine Geometrie.");
    case FindingKind::VhdSizeMarker:
        return german("Die Geometrie 65535/16/255 der VHD-Fußzeile heißt „es gilt die aktuelle "
                      "Größe“; wer nach der Geometrie geht, sieht eine andere Platte.");
    case FindingKind::VhdGeometryBytes:
        return german(
                   "Die Geometrie der VHD-Fußzeile ergibt %1 Byte, %2 als die aktuelle Größe von "
                   "%3 Byte.")
            .arg(value, moreOrLess(f.value, f.other, locale), other);
    case FindingKind::PartitionChsUnusable:
        return german("Die CHS-Adressen der Partitionstabelle passen mit keiner Geometrie zu ihren "
                      "LBA-Angaben.");
    case FindingKind::PartitionPastEnd:
        return german("Partition %1 endet bei Byte %2, %3 Byte hinter dem Ende des Abbilds.")
            .arg(QString::number(f.partition), value, grouped(f.value - f.other, locale));
    case FindingKind::GeometriesDiffer: {
        const RecordedGeometry *table = recorded(inspection, GeometrySource::PartitionTable);
        const RecordedGeometry *boot = recorded(inspection, GeometrySource::BootSector);
        if (!table || !boot)
            return {};
        return german("Die Partitionstabelle geht von %1 Köpfen und %2 Sektoren je Spur aus, der "
                      "Bootsektor von %3 Köpfen und %4 Sektoren je Spur.")
            .arg(QString::number(table->geometry.heads), QString::number(table->geometry.sectors),
                 QString::number(boot->geometry.heads), QString::number(boot->geometry.sectors));
    }
    case FindingKind::BootSectorHiddenSectors:
        return german("Der Bootsektor von Partition %1 nennt %2 verborgene Sektoren, die Partition "
                      "beginnt aber bei Sektor %3.")
            .arg(QString::number(f.partition), value, other);
    case FindingKind::NotWholeSectors:
        return german("Die Größe ist kein Vielfaches von 512 Byte: %1.")
            .arg(leftOverText(f.value, locale));
    case FindingKind::NotWholeCylinders:
        return german("Die Größe ist kein ganzes Vielfaches des Zylinders, den die Geometrie %1 "
                      "ergibt (%2 Byte): %3.")
            .arg(sourceName(f.source), other, leftOverText(f.value, locale));
    default: return fileFaultSentence(f, locale);
    }
}

QString sizeText(std::uint64_t bytes, const QLocale &locale)
{
    QString text = bytesText(bytes, locale);
    const std::uint64_t sectors = bytes / SectorSize;
    if (sectors == 1)
        text += german(" (1 Sektor)");
    else if (sectors > 1)
        text += german(" (%1 Sektoren)").arg(grouped(sectors, locale));
    return text;
}

QString partitioningText(const Inspection &inspection)
{
    if (inspection.gpt)
        return german("GPT (mit Schutz-MBR)");
    if (inspection.partitionTable)
        return german("MBR");
    return german("keine");
}

QString recordedText(const RecordedGeometry &entry, const QLocale &locale)
{
    QString text = geometryText(entry.geometry);
    if (entry.cylindersFromSize)
        text += german(" (Zylinder aus der Größe)");
    else
        text += german(" (%1)").arg(bytesText(entry.geometry.sectorCount() * SectorSize, locale));
    return text;
}

} // namespace

QString geometryText(const calc::WholeGeometry &geometry)
{
    return QStringLiteral("%1/%2/%3")
        .arg(geometry.cylinders)
        .arg(geometry.heads)
        .arg(geometry.sectors);
}

QString geometrySourceLabel(const RecordedGeometry &geometry)
{
    switch (geometry.source) {
    case GeometrySource::VhdFooter: return german("VHD-Fußzeile");
    case GeometrySource::PartitionTable: return german("Partitionstabelle (MBR)");
    case GeometrySource::BootSector:
        return geometry.fileSystem == FileSystem::Ntfs ? german("Bootsektor (NTFS)")
                                                       : german("Bootsektor (FAT)");
    }
    return {};
}

QString formatText(const Inspection &inspection)
{
    switch (inspection.format) {
    case Format::Raw:
        return inspection.fileKind == FileKind::BlockDevice ? german("Blockgerät")
                                                            : german("Rohabbild");
    case Format::VhdFixed: return german("VHD, feste Größe");
    case Format::VhdDynamic: return german("VHD, dynamisch");
    case Format::VhdDifferencing: return german("VHD, differenzierend");
    case Format::Qcow2: return german("qcow2, Version %1").arg(inspection.qcow2Version);
    }
    return {};
}

QString findingSentence(const Finding &finding, const Inspection &inspection, const QLocale &locale)
{
    return disagreementSentence(finding, inspection, locale);
}

std::vector<calc::ReportRow> report(const QString &path, const Inspection &inspection,
                                    const QLocale &locale)
{
    std::vector<calc::ReportRow> rows;
    rows.push_back({german("Abbild"), {}, true});
    rows.push_back({german("Datei"), path});
    rows.push_back({german("Format"), formatText(inspection)});
    rows.push_back({german("Größe der Platte"), sizeText(inspection.diskBytes, locale)});
    if (inspection.format != Format::Raw && inspection.fileKind != FileKind::BlockDevice)
        rows.push_back({german("Größe der Datei"), bytesText(inspection.fileBytes, locale)});
    if (!inspection.parent.isEmpty())
        rows.push_back({german("Elterndatei (nicht geöffnet)"), inspection.parent});
    rows.push_back({german("Partitionstabelle"), partitioningText(inspection)});

    rows.push_back({german("Verzeichnete Geometrien"), {}, true});
    for (const RecordedGeometry &entry : inspection.geometries)
        rows.push_back({entry.label, recordedText(entry, locale)});
    if (inspection.geometries.empty())
        rows.push_back({german("Keine"), german("Das Abbild verzeichnet keine Geometrie.")});

    if (!inspection.findings.empty())
        rows.push_back({german("Befunde"), {}, true});
    for (const Finding &finding : inspection.findings)
        rows.push_back({severityLabel(finding.kind), findingSentence(finding, inspection, locale)});
    return rows;
}

QString openErrorText(const QString &path, OpenError error, int systemError)
{
    switch (error) {
    case OpenError::None: return {};
    case OpenError::NotFound: return german("„%1“ gibt es nicht.").arg(path);
    case OpenError::NotPermitted: return german("„%1“ darf nicht gelesen werden.").arg(path);
    case OpenError::IsDirectory: return german("„%1“ ist ein Ordner, kein Abbild.").arg(path);
    case OpenError::NotAnImage:
        return german("„%1“ ist weder eine Datei noch ein Blockgerät.").arg(path);
    case OpenError::Empty: return german("„%1“ ist leer.").arg(path);
    case OpenError::Failed:
        return german("„%1“ ließ sich nicht lesen: %2").arg(path, systemErrorText(systemError));
    }
    return {};
}

} // namespace image
