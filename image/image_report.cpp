// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_report.h"

#include "qcow2.h"

#include <numbers.h>

#include <cstring>

namespace image {

namespace {

QString german(const char *text)
{
    return QString::fromUtf8(text);
}

QString grouped(std::uint64_t value, const QLocale &locale)
{
    // Every byte count of a disk is below 2^53 and so exact as a double.
    return calc::numberToGroupedText(double(value), locale);
}

QString bytesText(std::uint64_t value, const QLocale &locale)
{
    return german("%1 Byte").arg(grouped(value, locale));
}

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
    case FindingKind::VhdSizeMarker:
    case FindingKind::VhdShortFooter:
    case FindingKind::Qcow2Encrypted:
    case FindingKind::Qcow2DataFileMissing:
    case FindingKind::ContainerNotRead: return Severity::Note;
    case FindingKind::VhdGeometryBytes:
    case FindingKind::PartitionChsUnusable:
    case FindingKind::PartitionPastEnd:
    case FindingKind::GeometriesDiffer:
    case FindingKind::BootSectorHiddenSectors:
    case FindingKind::NotWholeSectors:
    case FindingKind::NotWholeCylinders: return Severity::Disagreement;
    case FindingKind::ReadFailed:
    case FindingKind::VhdFooterChecksum:
    case FindingKind::VhdFooterAtStartOnly:
    case FindingKind::VhdFootersDiffer:
    case FindingKind::VhdUnknownType:
    case FindingKind::VhdTooLarge:
    case FindingKind::VhdFixedDataShort:
    case FindingKind::VhdHeaderMissing:
    case FindingKind::VhdHeaderChecksum:
    case FindingKind::VhdBlockSizeInvalid:
    case FindingKind::VhdTableTooSmall:
    case FindingKind::VhdTablePastEnd:
    case FindingKind::VhdBlockOutside:
    case FindingKind::VhdBitmapUnreadable:
    case FindingKind::Qcow2HeaderInvalid:
    case FindingKind::Qcow2HeaderLength:
    case FindingKind::Qcow2UnknownFeatures:
    case FindingKind::Qcow2CompressionUnknown:
    case FindingKind::Qcow2TablePastEnd:
    case FindingKind::Qcow2TableTooSmall:
    case FindingKind::Qcow2Misaligned:
    case FindingKind::Qcow2ClusterOutside:
    case FindingKind::Qcow2DataFileOutside:
    case FindingKind::Qcow2EntryInvalid:
    case FindingKind::Qcow2CompressedBad:
    case FindingKind::Qcow2BackingNameTooLong:
    case FindingKind::Qcow2BackingNameOutside:
    case FindingKind::Qcow2ExtensionsBad:
    case FindingKind::Qcow2DataFileUnnamed: return Severity::FileFault;
    // the containers of emulators
    case FindingKind::ContainerGeometryBytes:
    case FindingKind::ContainerGeometryZero:
    case FindingKind::HdiDataSize: return Severity::Disagreement;
    case FindingKind::ContainerSectorBytes:
    case FindingKind::ContainerLogPending:
    case FindingKind::ExtentElsewhere: return Severity::Note;
    case FindingKind::ContainerHeaderInvalid:
    case FindingKind::ContainerCutShort:
    case FindingKind::ContainerTablePastEnd:
    case FindingKind::ContainerBlockOutside:
    case FindingKind::ContainerTableTooSmall:
    case FindingKind::ContainerCodecUnknown:
    case FindingKind::ContainerDataDamaged:
    case FindingKind::ContainerFeatures:
    case FindingKind::DescriptorTooLong:
    case FindingKind::MetadataLoop:
    case FindingKind::ExtentMissing:
    case FindingKind::ExtentShort:
    case FindingKind::RdbChecksum: return Severity::FileFault;
    }
    return Severity::FileFault;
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
    // the containers of emulators
    case GeometrySource::VmdkDescriptor: return german("der VMDK-Beschreibung");
    case GeometrySource::VmdkBiosDescriptor: return german("der VMDK-Beschreibung (BIOS)");
    case GeometrySource::VmdkCowdHeader: return german("des COWD-Kopfes");
    case GeometrySource::VdiLegacy: return german("des VDI-Kopfes (alte Felder)");
    case GeometrySource::VdiLogical: return german("des VDI-Kopfes (logische Felder)");
    case GeometrySource::ChdMetadata: return german("der CHD-Metadaten");
    case GeometrySource::ChdIdentify: return german("des IDENTIFY-Blocks der CHD-Datei");
    case GeometrySource::Chd12Header: return german("des CHD-Kopfes");
    case GeometrySource::HdiHeader: return german("des HDI-Kopfes");
    case GeometrySource::NhdHeader: return german("des NHD-Kopfes");
    case GeometrySource::HdxHeader: return german("des HDX-Kopfes");
    case GeometrySource::RdbHeader: return german("des Rigid Disk Blocks");
    case GeometrySource::RdbPartition: return german("eines PART-Blocks");
    }
    return {};
}

QString moreOrLess(std::uint64_t bytes, std::uint64_t against, const QLocale &locale)
{
    return bytes < against ? german("%1 Byte weniger").arg(grouped(against - bytes, locale))
                           : german("%1 Byte mehr").arg(grouped(bytes - against, locale));
}

QString bytesRange(const Finding &f, const QLocale &locale)
{
    return german("die Bytes %1 bis %2").arg(grouped(f.value, locale), grouped(f.other, locale));
}

// A damaged footer, and whether its copy stood in for it.
QString vhdFooterChecksumSentence(const Finding &f, const Inspection &inspection)
{
    const QString sums
        = german("(verzeichnet %1, berechnet %2)").arg(hexText(f.value), hexText(f.other));
    if (f.fileOffset && *f.fileOffset < SectorSize)
        return german("Die Prüfsumme der Kopie der VHD-Fußzeile am Anfang der Datei stimmt nicht "
                      "%1: auch sie ist beschädigt, Größe und Geometrie der VHD bleiben ungelesen.")
            .arg(sums);
    if (inspection.vhdFooter)
        return german("Die Prüfsumme der VHD-Fußzeile am Ende der Datei stimmt nicht %1: sie ist "
                      "beschädigt, gelesen wird ihre unversehrte Kopie am Anfang.")
            .arg(sums);
    return german("Die Prüfsumme der VHD-Fußzeile stimmt nicht %1: die Fußzeile ist beschädigt, "
                  "ihre Größe und Geometrie werden nicht verwendet.")
        .arg(sums);
}

QString encryptionText(std::uint64_t method)
{
    if (method == 1)
        return german("AES");
    if (method == 2)
        return german("LUKS");
    return german("Verfahren %1").arg(method);
}

// The containers of emulators: the format's short name, for sentences.
QString containerName(Format format)
{
    switch (format) {
    case Format::Raw: return german("Roh");
    case Format::VhdFixed:
    case Format::VhdDynamic:
    case Format::VhdDifferencing: return german("VHD");
    case Format::Qcow2: return german("qcow2");
    case Format::Luks: return german("LUKS");
    case Format::Iso9660: return german("ISO-9660");
    case Format::Vmdk: return german("VMDK");
    case Format::Vdi: return german("VDI");
    case Format::Vhdx: return german("VHDX");
    case Format::Qed: return german("QED");
    case Format::Chd: return german("CHD");
    case Format::Hdi: return german("HDI");
    case Format::Nhd: return german("NHD");
    case Format::Hdx: return german("HDX");
    case Format::Hdf: return german("HDF");
    }
    return {};
}

QString namedFileText(const Inspection &inspection, std::uint64_t index)
{
    return index < inspection.files.size() ? inspection.files[index].name : german("?");
}

QString fourCharacterTag(std::uint64_t tag)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((tag >> shift) & 0xFF);
        text += c >= 0x20 && c < 0x7F ? QChar::fromLatin1(c) : QChar(u'?');
    }
    return text;
}

// What a recognised format is, and that it is not read further here.
QString notReadSentence(Format format)
{
    switch (format) {
    case Format::Luks:
        return german("Die Datei ist ein mit LUKS verschlüsselter Datenträger; ohne Schlüssel "
                      "bleiben Partitionstabelle und Geometrie ungelesen.");
    case Format::Iso9660:
        return german("Die Datei ist ein CD- oder DVD-Abbild (ISO 9660) mit Sektoren zu 2048 Byte; "
                      "eine Geometrie verzeichnet es nur in einem vorangestellten MBR, wie ihn "
                      "Hybrid-Abbilder für USB-Sticks tragen.");
    case Format::Raw:
    case Format::VhdFixed:
    case Format::VhdDynamic:
    case Format::VhdDifferencing:
    case Format::Qcow2:
    case Format::Vmdk:
    case Format::Vdi:
    case Format::Vhdx:
    case Format::Qed:
    case Format::Chd:
    case Format::Hdi:
    case Format::Nhd:
    case Format::Hdx:
    case Format::Hdf: return {};
    }
    return {};
}

// The faults of the file and of its container.
QString fileFaultSentence(const Finding &f, const Inspection &inspection, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    const QString fileBytes = grouped(inspection.fileBytes, locale);
    switch (f.kind) {
    case FindingKind::ReadFailed:
        return german("Das Abbild ließ sich bei Byte %1 nicht lesen.").arg(value);
    case FindingKind::VhdFooterChecksum: return vhdFooterChecksumSentence(f, inspection);
    case FindingKind::VhdFooterAtStartOnly:
        return german(
            "Am Ende der Datei fehlt die VHD-Fußzeile, gelesen wird ihre Kopie am Anfang: "
            "die Datei ist wohl abgeschnitten.");
    case FindingKind::VhdFootersDiffer:
        return german("Die Kopie der VHD-Fußzeile am Anfang der Datei weicht von der Fußzeile am "
                      "Ende ab.");
    case FindingKind::VhdShortFooter:
        return german("Die VHD-Fußzeile am Ende der Datei ist nur %1 Byte lang, wie ältere "
                      "Programme sie schrieben; ihr fehlt nur das letzte, leere Byte.")
            .arg(VhdShortFooterSize);
    case FindingKind::VhdUnknownType:
        return german("Die VHD-Fußzeile nennt die unbekannte Plattenart %1, die Platte wird nicht "
                      "gelesen.")
            .arg(f.value);
    case FindingKind::VhdTooLarge:
        return german("Die VHD ist mit %1 Byte größer als die höchstens zulässigen %2 GiB.")
            .arg(value, grouped(calc::VhdLargestBytes >> 30, locale));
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
                      "berechnet %2): der Kopf ist beschädigt, die Platte wird nicht gelesen.")
            .arg(hexText(f.value), hexText(f.other));
    case FindingKind::VhdBlockSizeInvalid:
        return german("Die Blockgröße von %1 Byte im Kopf der dynamischen VHD ist ungültig, die "
                      "Platte wird nicht gelesen.")
            .arg(value);
    case FindingKind::VhdTableTooSmall:
        return german("Die Blocktabelle der VHD hat %1 Einträge, ihre Größe braucht aber %2; die "
                      "Platte wird nicht gelesen.")
            .arg(value, other);
    case FindingKind::VhdTablePastEnd:
        return german("Die Blocktabelle der VHD beginnt bei Byte %1 und braucht %2 Byte, die Datei "
                      "hat aber nur %3 Byte: sie ist abgeschnitten, die Platte wird nicht gelesen.")
            .arg(value, other, fileBytes);
    case FindingKind::VhdBlockOutside:
        return german("Die Blocktabelle der VHD zeigt hinter das Ende der Datei: gelesen werden "
                      "müssten %1, die Datei hat aber nur %2 Byte.")
            .arg(bytesRange(f, locale), fileBytes);
    case FindingKind::VhdBitmapUnreadable:
        return german("Die Sektorbitmap eines Blocks der differenzierenden VHD ließ sich bei Byte "
                      "%1 nicht lesen (die Datei hat %2 Byte); ob seine Sektoren hier oder in der "
                      "Elterndatei liegen, bleibt offen.")
            .arg(value, fileBytes);
    case FindingKind::Qcow2HeaderInvalid:
        return german(
            "Der qcow2-Kopf nennt eine ungültige Version oder Clustergröße, die Platte wird "
            "nicht gelesen.");
    case FindingKind::Qcow2HeaderLength:
        return german("Der qcow2-Kopf gibt seine Länge mit %1 Byte an; zulässig sind %2 Byte bis "
                      "zur Clustergröße von %3 Byte. Die Platte wird nicht gelesen.")
            .arg(value, grouped(Qcow2Version3HeaderBytes, locale), other);
    case FindingKind::Qcow2Encrypted:
        return german("Das qcow2-Abbild ist verschlüsselt (%1); ohne Schlüssel bleiben "
                      "Partitionstabelle und Bootsektor ungelesen.")
            .arg(encryptionText(f.value));
    case FindingKind::Qcow2UnknownFeatures:
        return german("Das qcow2-Abbild verlangt Merkmale, die hier nicht gelesen werden (%1), die "
                      "Platte wird nicht gelesen.")
            .arg(hexText(f.value));
    case FindingKind::Qcow2CompressionUnknown:
        return german("Das qcow2-Abbild nennt die unbekannte Kompressionsart %1, die Platte wird "
                      "nicht gelesen.")
            .arg(f.value);
    case FindingKind::Qcow2TablePastEnd:
        return german("Die L1-Tabelle des qcow2-Abbilds beginnt bei Byte %1 und braucht %2 Byte, "
                      "die Datei hat aber nur %3 Byte: sie ist abgeschnitten, die Platte wird "
                      "nicht gelesen.")
            .arg(value, other, fileBytes);
    case FindingKind::Qcow2TableTooSmall:
        return german(
                   "Die L1-Tabelle des qcow2-Abbilds reicht nur für %1 Byte, die Platte soll aber "
                   "%2 Byte groß sein; sie wird nicht gelesen.")
            .arg(value, other);
    case FindingKind::Qcow2Misaligned:
        return german("Ein Eintrag des qcow2-Abbilds zeigt auf Byte %1, das auf keiner Grenze der "
                      "Cluster zu %2 Byte liegt: das Abbild ist beschädigt.")
            .arg(value, other);
    case FindingKind::Qcow2ClusterOutside:
        return german("Ein Eintrag der L1- oder L2-Tabelle zeigt hinter das Ende der Datei: "
                      "gelesen werden müssten %1, die Datei hat aber nur %2 Byte.")
            .arg(bytesRange(f, locale), fileBytes);
    case FindingKind::Qcow2DataFileOutside:
        return german("Ein Eintrag der L2-Tabelle zeigt hinter das Ende der Datendatei „%1“: "
                      "gelesen werden müssten ihre Bytes %2 bis %3.")
            .arg(inspection.dataFile, value, other);
    case FindingKind::Qcow2EntryInvalid:
        return german("Ein Eintrag der L2-Tabelle des qcow2-Abbilds (%1) ist ungültig: er nennt "
                      "keinen Cluster, oder einen komprimierten in einer externen Datendatei.")
            .arg(hexText(f.value));
    case FindingKind::Qcow2CompressedBad:
        return german("Der komprimierte Cluster bei Byte %1 des qcow2-Abbilds lässt sich nicht "
                      "entpacken: das Abbild ist beschädigt.")
            .arg(value);
    case FindingKind::Qcow2BackingNameTooLong:
        return german("Der Name der Elterndatei ist laut qcow2-Kopf %1 Byte lang, länger als die "
                      "%2 Byte eines Namens: er wird nicht gelesen, und was in der Elterndatei "
                      "liegt, bleibt ungelesen.")
            .arg(value, other);
    case FindingKind::Qcow2BackingNameOutside:
        return german("Der Name der Elterndatei soll bei Byte %1 stehen und %2 Byte lang sein, die "
                      "Datei hat aber nur %3 Byte.")
            .arg(value, other, fileBytes);
    case FindingKind::Qcow2ExtensionsBad:
        return german("Eine Erweiterung des qcow2-Kopfes bei Byte %1 reicht über den Kopf hinaus; "
                      "die folgenden werden nicht gelesen.")
            .arg(value);
    case FindingKind::Qcow2DataFileUnnamed:
        return german("Das qcow2-Abbild hält seine Daten in einer externen Datei, nennt sie aber "
                      "nicht; die Platte wird nicht gelesen.");
    case FindingKind::Qcow2DataFileMissing:
        return german("Das qcow2-Abbild hält seine Daten in der Datei „%1“, die neben ihm fehlt; "
                      "Partitionstabelle und Bootsektor bleiben ungelesen.")
            .arg(inspection.dataFile);
    case FindingKind::ContainerNotRead: return notReadSentence(inspection.format);
    // the containers of emulators
    case FindingKind::ContainerHeaderInvalid:
        return german("Der Kopf der %1-Datei enthält einen ungültigen Wert (%2), die Platte wird "
                      "nicht gelesen.")
            .arg(containerName(inspection.format), value);
    case FindingKind::ContainerTablePastEnd:
        return german("Eine Tabelle der %1-Datei reicht bis Byte %2, die Datei hat aber nur %3 "
                      "Byte: sie ist abgeschnitten.")
            .arg(containerName(inspection.format), value, other);
    case FindingKind::ContainerBlockOutside:
        return german("Ein Eintrag der Blocktabelle der %1-Datei verweist auf die Bytes %2 bis %3, "
                      "die Datei endet aber nach %4 Byte.")
            .arg(containerName(inspection.format), value, other, fileBytes);
    case FindingKind::ContainerTableTooSmall:
        return german("Die Blocktabelle der %1-Datei reicht nur für %2 Byte, die Platte soll aber "
                      "%3 Byte groß sein.")
            .arg(containerName(inspection.format), value, other);
    case FindingKind::ContainerCodecUnknown:
        return german("Ein Block der %1-Datei ist mit „%2“ gepackt, das hier nicht entpackt wird; "
                      "Partitionstabelle und Bootsektor bleiben ungelesen.")
            .arg(containerName(inspection.format), fourCharacterTag(f.value));
    case FindingKind::ContainerDataDamaged:
        return german("Die Daten der Platte ab Byte %1 lassen sich nicht entpacken: die %2-Datei "
                      "ist beschädigt.")
            .arg(value, containerName(inspection.format));
    case FindingKind::ContainerFeatures:
        return german("Die %1-Datei verlangt Merkmale, die hier nicht gelesen werden (%2), die "
                      "Platte wird nicht gelesen.")
            .arg(containerName(inspection.format), hexText(f.value));
    case FindingKind::ContainerSectorBytes:
        return german("Die Platte hat Sektoren von %1 Byte; die Partitionstabelle wird mit "
                      "Sektoren von 512 Byte gelesen.")
            .arg(value);
    case FindingKind::ContainerLogPending:
        return german("Das Protokoll der VHDX-Datei ist nicht eingespielt: Daten, die nur dort "
                      "stehen, bleiben ungelesen.");
    case FindingKind::DescriptorTooLong:
        return german("Die Beschreibung der VMDK-Datei ist länger als die gelesenen %1 Zeilen oder "
                      "Byte; der Rest bleibt ungelesen.")
            .arg(value);
    case FindingKind::MetadataLoop:
        return german("Die Kette der Einträge der %1-Datei kehrt bei Byte %2 zu sich zurück oder "
                      "ist zu lang; sie wird dort abgebrochen.")
            .arg(containerName(inspection.format), value);
    case FindingKind::ExtentMissing:
        return german("Den Teil „%1“ der Platte gibt es nicht; die Platte wird nicht gelesen.")
            .arg(namedFileText(inspection, f.value));
    case FindingKind::ExtentElsewhere:
        return german("Der Teil „%1“ der Platte liegt nicht im Ordner des Abbilds und wird nicht "
                      "geöffnet; die Platte wird nicht gelesen.")
            .arg(namedFileText(inspection, f.value));
    case FindingKind::ExtentShort:
        return german("Dem Teil „%1“ der Platte fehlen %2 Byte, die die Beschreibung nennt.")
            .arg(namedFileText(inspection, f.value), other);
    case FindingKind::RdbChecksum:
        if (f.partition == 0)
            return german("Die Prüfsumme des Rigid Disk Blocks in Block %1 stimmt nicht; seine "
                          "Geometrie wird nicht gelesen.")
                .arg(value);
        return german("Die Prüfsumme des PART-Blocks in Block %1 (Partition %2) stimmt nicht.")
            .arg(value, QString::number(f.partition));
    case FindingKind::ContainerCutShort:
        return german("Die %1-Datei endet nach %2 Byte, mitten in ihrem Kopf von %3 Byte: sie ist "
                      "abgeschnitten.")
            .arg(containerName(inspection.format), value, other);
    case FindingKind::DataInParent:
    case FindingKind::GptNoGeometry:
    case FindingKind::PartitionChsBeyond:
    case FindingKind::VhdSizeMarker:
    case FindingKind::VhdGeometryBytes:
    case FindingKind::PartitionChsUnusable:
    case FindingKind::PartitionPastEnd:
    case FindingKind::GeometriesDiffer:
    case FindingKind::BootSectorHiddenSectors:
    case FindingKind::NotWholeSectors:
    case FindingKind::NotWholeCylinders:
    case FindingKind::ContainerGeometryBytes:
    case FindingKind::ContainerGeometryZero:
    case FindingKind::HdiDataSize: return {}; // the disk's, said below
    }
    return {};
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
        return german("Die Größe ist kein Vielfaches von 512 Byte: %1 Byte bleiben übrig.")
            .arg(value);
    case FindingKind::NotWholeCylinders:
        return german("Die Größe ist kein ganzes Vielfaches des Zylinders, den die Geometrie %1 "
                      "ergibt (%2 Byte): %3 Byte bleiben übrig.")
            .arg(sourceName(f.source), other, value);
    // the containers of emulators
    case FindingKind::ContainerGeometryBytes:
        return german("Die Geometrie %1 ergibt %2 Byte, %3 als die Größe der Platte von %4 Byte.")
            .arg(sourceName(f.source), value, moreOrLess(f.value, f.other, locale), other);
    case FindingKind::ContainerGeometryZero:
        return german("Die Geometrie %1 enthält eine 0 und beschreibt so keine Platte; sie wird "
                      "nicht angeboten.")
            .arg(sourceName(f.source));
    case FindingKind::HdiDataSize:
        return german("Der HDI-Kopf nennt %1 Byte Daten, seine Geometrie ergibt aber %2 Byte.")
            .arg(value, other);
    case FindingKind::ReadFailed:
    case FindingKind::VhdFooterChecksum:
    case FindingKind::VhdFooterAtStartOnly:
    case FindingKind::VhdFootersDiffer:
    case FindingKind::VhdShortFooter:
    case FindingKind::VhdUnknownType:
    case FindingKind::VhdTooLarge:
    case FindingKind::VhdFixedDataShort:
    case FindingKind::VhdHeaderMissing:
    case FindingKind::VhdHeaderChecksum:
    case FindingKind::VhdBlockSizeInvalid:
    case FindingKind::VhdTableTooSmall:
    case FindingKind::VhdTablePastEnd:
    case FindingKind::VhdBlockOutside:
    case FindingKind::VhdBitmapUnreadable:
    case FindingKind::Qcow2HeaderInvalid:
    case FindingKind::Qcow2HeaderLength:
    case FindingKind::Qcow2Encrypted:
    case FindingKind::Qcow2UnknownFeatures:
    case FindingKind::Qcow2CompressionUnknown:
    case FindingKind::Qcow2TablePastEnd:
    case FindingKind::Qcow2TableTooSmall:
    case FindingKind::Qcow2Misaligned:
    case FindingKind::Qcow2ClusterOutside:
    case FindingKind::Qcow2DataFileOutside:
    case FindingKind::Qcow2EntryInvalid:
    case FindingKind::Qcow2CompressedBad:
    case FindingKind::Qcow2BackingNameTooLong:
    case FindingKind::Qcow2BackingNameOutside:
    case FindingKind::Qcow2ExtensionsBad:
    case FindingKind::Qcow2DataFileUnnamed:
    case FindingKind::Qcow2DataFileMissing:
    case FindingKind::ContainerNotRead:
    case FindingKind::ContainerHeaderInvalid:
    case FindingKind::ContainerTablePastEnd:
    case FindingKind::ContainerBlockOutside:
    case FindingKind::ContainerTableTooSmall:
    case FindingKind::ContainerCodecUnknown:
    case FindingKind::ContainerDataDamaged:
    case FindingKind::ContainerFeatures:
    case FindingKind::ContainerSectorBytes:
    case FindingKind::ContainerLogPending:
    case FindingKind::DescriptorTooLong:
    case FindingKind::MetadataLoop:
    case FindingKind::ExtentMissing:
    case FindingKind::ExtentElsewhere:
    case FindingKind::ExtentShort:
    case FindingKind::RdbChecksum:
    case FindingKind::ContainerCutShort: return fileFaultSentence(f, inspection, locale);
    }
    return {};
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

// A VDI's or VHDX's layout: preallocated, growing or a child of another.
QString layoutText(const Inspection &inspection)
{
    const QString name = containerName(inspection.format);
    if (inspection.formatVariant == u"diff" || inspection.formatVariant == u"differencing")
        return german("%1, differenzierend").arg(name);
    return inspection.fixedSize ? german("%1, feste Größe").arg(name)
                                : german("%1, dynamisch").arg(name);
}

QString namedFileState(NamedFile::State state)
{
    switch (state) {
    case NamedFile::State::Opened: return german("gelesen");
    case NamedFile::State::Missing: return german("fehlt");
    case NamedFile::State::Elsewhere: return german("nicht im Ordner des Abbilds, nicht geöffnet");
    case NamedFile::State::NotOpened: return german("nicht geöffnet");
    }
    return {};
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
    // the containers of emulators
    case GeometrySource::VmdkDescriptor: return german("VMDK-Beschreibung (ddb.geometry)");
    case GeometrySource::VmdkBiosDescriptor: return german("VMDK-Beschreibung (BIOS-Geometrie)");
    case GeometrySource::VmdkCowdHeader: return german("COWD-Kopf");
    case GeometrySource::VdiLegacy: return german("VDI-Kopf (alte Geometrie)");
    case GeometrySource::VdiLogical: return german("VDI-Kopf (logische Geometrie)");
    case GeometrySource::ChdMetadata: return german("CHD-Metadaten (GDDD)");
    case GeometrySource::ChdIdentify: return german("CHD-IDENTIFY-Block (IDNT)");
    case GeometrySource::Chd12Header: return german("CHD-Kopf");
    case GeometrySource::HdiHeader: return german("HDI-Kopf");
    case GeometrySource::NhdHeader: return german("NHD-Kopf");
    case GeometrySource::HdxHeader: return german("HDX-Kopf");
    case GeometrySource::RdbHeader: return german("Rigid Disk Block");
    case GeometrySource::RdbPartition:
        return german("RDB-Partition %1 (Zylinder der Partition)").arg(geometry.partition);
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
    case Format::Qcow2: return german("qcow2, Version %1").arg(inspection.formatVersion);
    // the containers of emulators
    case Format::Vmdk: return german("VMDK (%1)").arg(inspection.formatVariant);
    case Format::Vdi:
    case Format::Vhdx: return layoutText(inspection);
    case Format::Qed: return german("QED");
    case Format::Chd: return german("CHD, %1").arg(inspection.formatVariant);
    case Format::Hdi: return german("HDI (PC-98)");
    case Format::Nhd: return german("NHD (PC-98)");
    case Format::Hdx: return german("HDX (86Box)");
    case Format::Luks: return german("LUKS, verschlüsselt");
    case Format::Iso9660: return german("ISO 9660 (CD/DVD)");
    case Format::Hdf:
        return inspection.formatVariant.isEmpty() ? german("HDF (Amiga) ohne Rigid Disk Block")
                                                  : german("HDF (Amiga) mit Rigid Disk Block");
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
    rows.push_back({german("Größe der Platte"), inspection.diskSizeRead
                                                    ? sizeText(inspection.diskBytes, locale)
                                                    : german("nicht gelesen")});
    if (inspection.format != Format::Raw)
        rows.push_back({german("Größe der Datei"), bytesText(inspection.fileBytes, locale)});
    if (!inspection.parent.isEmpty())
        rows.push_back({german("Elterndatei (nicht geöffnet)"), inspection.parent});
    if (!inspection.dataFile.isEmpty())
        rows.push_back({inspection.dataFileOpened ? german("Datendatei (gelesen)")
                                                  : german("Datendatei (fehlt)"),
                        inspection.dataFile});
    if (inspection.sectorBytes != SectorSize)
        rows.push_back({german("Sektorgröße"), bytesText(inspection.sectorBytes, locale)});
    for (const NamedFile &file : inspection.files) {
        if (file.role == NamedFile::Role::Extent)
            rows.push_back({german("Teil der Platte"),
                            german("%1 (%2)").arg(file.name, namedFileState(file.state))});
    }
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
        return german("„%1“ ließ sich nicht lesen: %2.")
            .arg(path, QString::fromLocal8Bit(std::strerror(systemError)));
    }
    return {};
}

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
