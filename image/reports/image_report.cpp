// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/reports/image_report.h"

#include "calc/file_names.h"
#include "image/containers/qcow2.h"
#include "image/platform/platform.h"
#include "image/reports/report_text.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>

namespace image {

namespace {

QString hexText(std::uint64_t value)
{
    return QStringLiteral("0x%1")
        .arg(value, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

} // namespace

Severity severity(FindingKind kind)
{
    switch (kind) {
    case FindingKind::VhdShortFooter:
    case FindingKind::Qcow2Encrypted:
    case FindingKind::Qcow2DataFileMissing:
    case FindingKind::ContainerNotRead:
    case FindingKind::DataInParent:
    case FindingKind::VhdSizeMarker:
    case FindingKind::PartitionChsBeyond:
    case FindingKind::PartitionChsAmbiguous:
    case FindingKind::GptNoGeometry:
    case FindingKind::BootSectorNoGeometry:
    case FindingKind::LargeSectors:
    case FindingKind::NotWholeCylinders:
    case FindingKind::ContainerSectorBytes:
    case FindingKind::ContainerLogPending:
    case FindingKind::ExtentElsewhere: return Severity::Note;
    case FindingKind::VhdGeometryBytes:
    case FindingKind::PartitionChsUnusable:
    case FindingKind::PartitionPastEnd:
    case FindingKind::PartitionInPartCylinder:
    case FindingKind::GeometriesDiffer:
    case FindingKind::BootSectorHiddenSectors:
    case FindingKind::BootSectorSectorSize:
    case FindingKind::NotWholeSectors:
    case FindingKind::ContainerGeometryBytes:
    case FindingKind::ContainerGeometryUnusable:
    case FindingKind::HdiDataSize: return Severity::Disagreement;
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
    case FindingKind::Qcow2DataFileUnnamed:
    case FindingKind::GptHeaderMissing:
    case FindingKind::GptHeaderChecksum:
    case FindingKind::GptBackupHeaderUsed:
    case FindingKind::GptEntriesInvalid:
    case FindingKind::GptEntriesChecksum:
    case FindingKind::ExtendedChainLoop:
    case FindingKind::ExtendedChainTooLong:
    case FindingKind::ExtendedChainBroken:
    case FindingKind::BootSectorImpossible:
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

namespace {

QString severityLabel(FindingKind kind)
{
    switch (severity(kind)) {
    case Severity::FileFault: return german("Fehler in der Datei");
    case Severity::Disagreement: return german("Unstimmigkeit");
    case Severity::Note: return german("Hinweis");
    }
    return {};
}

const RecordedGeometry *bootGeometry(const Inspection &inspection, int partition)
{
    for (const RecordedGeometry &entry : inspection.geometries) {
        if (entry.source == GeometrySource::BootSector && entry.partition == partition)
            return &entry;
    }
    return nullptr;
}

QString partitionName(int partition)
{
    return partition == 0 ? german("der ganzen Platte") : german("von Partition %1").arg(partition);
}

QString headsAndSectorsText(HeadsAndSectors geometry)
{
    return QStringLiteral("%1/%2").arg(geometry.heads).arg(geometry.sectors);
}

// Every geometry the addresses fit, by sectors per track from the most, runs
// of heads shortened ("33–255/63"); at most a dozen items.
QString fitsText(const std::vector<HeadsAndSectors> &fits)
{
    constexpr int MostItems = 12;
    QStringList items;
    std::vector<HeadsAndSectors> sorted = fits;
    std::sort(sorted.begin(), sorted.end(), [](HeadsAndSectors a, HeadsAndSectors b) {
        return a.sectors != b.sectors ? a.sectors > b.sectors : a.heads < b.heads;
    });
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t last = i;
        while (last + 1 < sorted.size() && sorted[last + 1].sectors == sorted[i].sectors
               && sorted[last + 1].heads == sorted[last].heads + 1)
            ++last;
        items << (last == i ? headsAndSectorsText(sorted[i])
                            : QStringLiteral("%1–%2/%3")
                                  .arg(sorted[i].heads)
                                  .arg(sorted[last].heads)
                                  .arg(sorted[i].sectors));
        i = last + 1;
    }
    if (items.size() > MostItems) {
        items = items.mid(0, MostItems);
        items << german("…");
    }
    return items.join(QStringLiteral(", "));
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
    case GeometrySource::System: return german("der Laufwerksangabe von Windows");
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
            .arg(visibleName(inspection.dataFile), value, other);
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
            .arg(visibleName(inspection.dataFile));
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
    case FindingKind::PartitionChsAmbiguous:
    case FindingKind::GptHeaderMissing:
    case FindingKind::GptHeaderChecksum:
    case FindingKind::GptBackupHeaderUsed:
    case FindingKind::GptEntriesInvalid:
    case FindingKind::GptEntriesChecksum:
    case FindingKind::ExtendedChainLoop:
    case FindingKind::ExtendedChainTooLong:
    case FindingKind::ExtendedChainBroken:
    case FindingKind::VhdSizeMarker:
    case FindingKind::VhdGeometryBytes:
    case FindingKind::PartitionChsUnusable:
    case FindingKind::PartitionPastEnd:
    case FindingKind::PartitionInPartCylinder:
    case FindingKind::GeometriesDiffer:
    case FindingKind::BootSectorHiddenSectors:
    case FindingKind::BootSectorImpossible:
    case FindingKind::BootSectorNoGeometry:
    case FindingKind::BootSectorSectorSize:
    case FindingKind::LargeSectors:
    case FindingKind::NotWholeSectors:
    case FindingKind::NotWholeCylinders:
    case FindingKind::ContainerGeometryBytes:
    case FindingKind::ContainerGeometryUnusable:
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
        return german("Die Partitionstabelle trägt als CHS-Adressen nur %1 („jenseits von CHS“) "
                      "und verzeichnet daher keine Geometrie.")
            .arg(geometryText({calc::BiosChsLimit.cylinders - 1, calc::BiosChsLimit.heads,
                               calc::BiosChsLimit.sectors}));
    case FindingKind::PartitionChsAmbiguous:
        return german("Die CHS-Adressen der Partitionstabelle passen zu %1 Geometrien (Köpfe/"
                      "Sektoren je Spur): %2. Keine gekappte Adresse entscheidet, daher wird "
                      "keine davon als verzeichnet angeboten.")
            .arg(value, fitsText(inspection.tableFits));
    case FindingKind::GptHeaderMissing:
        return german("Der Schutz-MBR kündigt eine GPT an, doch weder Sektor 1 noch der letzte "
                      "Sektor trägt ihren Kopf.");
    case FindingKind::GptHeaderChecksum:
        return german("Die Prüfsumme des GPT-Kopfes stimmt nicht (verzeichnet %1, berechnet %2), "
                      "und keine Sicherungskopie hält; die Einträge werden nicht gelesen.")
            .arg(hexText(f.value), hexText(f.other));
    case FindingKind::GptBackupHeaderUsed:
        return german("Die Prüfsumme des GPT-Kopfes in Sektor 1 stimmt nicht; gelesen wird seine "
                      "Sicherungskopie im letzten Sektor.");
    case FindingKind::GptEntriesInvalid:
        return german("Der GPT-Kopf nennt eine ungültige Größe oder Zahl der Einträge (höchstens "
                      "%1 Byte werden gelesen), oder sie liegen nicht auf der Platte.")
            .arg(grouped(MostGptArrayBytes, locale));
    case FindingKind::GptEntriesChecksum:
        return german("Die Prüfsumme der GPT-Einträge stimmt nicht (verzeichnet %1, berechnet %2); "
                      "keiner wird genommen.")
            .arg(hexText(f.value), hexText(f.other));
    case FindingKind::ExtendedChainLoop:
        return german("Die Kette der logischen Partitionen führt bei Sektor %1 im Kreis; sie wird "
                      "dort beendet.")
            .arg(value);
    case FindingKind::ExtendedChainTooLong:
        return german("Die Kette der logischen Partitionen hat mehr als %1 Glieder; gelesen werden "
                      "die ersten %1.")
            .arg(value);
    case FindingKind::ExtendedChainBroken:
        return german("Die Kette der logischen Partitionen bricht bei Sektor %1 ab: dort steht "
                      "kein lesbarer erweiterter Bootsatz (EBR).")
            .arg(value);
    case FindingKind::VhdSizeMarker:
        return german("Die Geometrie %1 der VHD-Fußzeile heißt „es gilt die aktuelle "
                      "Größe“; wer nach der Geometrie geht, sieht eine andere Platte.")
            .arg(geometryText(calc::VhdLargestRuleGeometry));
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
    case FindingKind::PartitionInPartCylinder:
        return german("Partition %1 endet bei Byte %2 und reicht damit in den angebrochenen "
                      "Zylinder hinter Byte %3, den ihre Geometrie nicht adressiert.")
            .arg(QString::number(f.partition), value, other);
    case FindingKind::GeometriesDiffer: {
        const RecordedGeometry *boot = bootGeometry(inspection, f.partition);
        if (!inspection.tableGeometry || !boot)
            return {};
        return german("Die Partitionstabelle geht von %1 Köpfen und %2 Sektoren je Spur aus, der "
                      "Bootsektor %3 von %4 Köpfen und %5 Sektoren je Spur.")
            .arg(QString::number(inspection.tableGeometry->heads),
                 QString::number(inspection.tableGeometry->sectors), partitionName(f.partition),
                 QString::number(boot->geometry.heads), QString::number(boot->geometry.sectors));
    }
    case FindingKind::BootSectorHiddenSectors:
        return german("Der Bootsektor von Partition %1 nennt %2 verborgene Sektoren (den Beginn "
                      "seiner Partition), die Partition beginnt aber bei Sektor %3.")
            .arg(QString::number(f.partition), value, other);
    case FindingKind::BootSectorImpossible:
        return german("Der Bootsektor %1 nennt %2 Köpfe und %3 Sektoren je Spur; eine Geometrie "
                      "hat höchstens %4 Köpfe und %5 Sektoren je Spur, diese Angabe ist keine.")
            .arg(partitionName(f.partition), value, other,
                 QString::number(calc::BiosChsLimit.heads),
                 QString::number(calc::BiosChsLimit.sectors));
    case FindingKind::BootSectorNoGeometry:
        return german("Der Bootsektor %1 verzeichnet keine Geometrie (0 Köpfe oder 0 Sektoren je "
                      "Spur).")
            .arg(partitionName(f.partition));
    case FindingKind::BootSectorSectorSize:
        return german("Der Bootsektor %1 nennt %2 Byte je Sektor, die Platte hat Sektoren zu %3 "
                      "Byte.")
            .arg(partitionName(f.partition), value, other);
    case FindingKind::LargeSectors:
        return german("Die Platte hat Sektoren zu %1 Byte; Sektoren, Zylinder und LBA-Adressen "
                      "hier zählen in dieser Einheit. Der Rechner zählt Sektoren zu %2 Byte, "
                      "daher lässt sich keine Geometrie übernehmen.")
            .arg(value, QString::number(calc::SectorBytes));
    case FindingKind::NotWholeSectors:
        return german("Die Größe ist kein Vielfaches von %1 Byte: %2.")
            .arg(other, leftOverText(f.value, locale));
    case FindingKind::NotWholeCylinders:
        return german("Die Größe ist kein ganzes Vielfaches des Zylinders, den die Geometrie %1 "
                      "ergibt (%2 Byte): %3. Das ist bei Platten mit LBA-Adressen üblich.")
            .arg(sourceName(f.source), other, leftOverText(f.value, locale));
    // the containers of emulators
    case FindingKind::ContainerGeometryBytes:
        return german("Die Geometrie %1 ergibt %2 Byte, %3 als die Größe der Platte von %4 Byte.")
            .arg(sourceName(f.source), value, moreOrLess(f.value, f.other, locale), other);
    case FindingKind::ContainerGeometryUnusable:
        return german("Die Geometrie %1 beschreibt keine Platte (sie enthält eine 0 oder mehr als "
                      "%2 Köpfe oder Sektoren je Spur); sie wird nicht angeboten.")
            .arg(sourceName(f.source), QString::number(calc::VhdFooterFieldLimit.heads));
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
    case FindingKind::ContainerCutShort:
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
    case FindingKind::RdbChecksum: return fileFaultSentence(f, inspection, locale);
    }
    return {};
}

QString sizeText(std::uint64_t bytes, std::uint32_t sectorBytes, const QLocale &locale)
{
    QString text = bytesText(bytes, locale);
    const std::uint64_t sectors = bytes / sectorBytes;
    const QString unit = sectorBytes == calc::SectorBytes
                             ? QString()
                             : german(" zu %1 Byte").arg(grouped(sectorBytes, locale));
    if (sectors == 1)
        text += german(" (1 Sektor%1)").arg(unit);
    else if (sectors > 1)
        text += german(" (%1 Sektoren%2)").arg(grouped(sectors, locale), unit);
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

QString recordedText(const RecordedGeometry &entry, std::uint32_t sectorBytes,
                     const QLocale &locale)
{
    QString text = geometryText(entry.geometry);
    if (entry.sizeMarker)
        return german("%1 steht für „es gilt die aktuelle Größe“; angeboten wird %2, was die "
                      "VHD-Regel aus der aktuellen Größe ableitet (%3)")
            .arg(geometryText(calc::VhdLargestRuleGeometry), text,
                 bytesText(entry.geometry.sectorCount() * calc::SectorBytes, locale));
    if (!entry.cylindersFromSize)
        return text
               + german(" (%1)").arg(bytesText(entry.geometry.sectorCount() * sectorBytes, locale));
    if (entry.bytesLeft == 0)
        return text
               + german(" (verzeichnet sind Köpfe und Sektoren, die Zylinder füllen die Größe "
                        "genau)");
    return text
           + german(" (verzeichnet sind Köpfe und Sektoren, die Zylinder aus der Größe, "
                    "abgerundet: %1)")
                 .arg(leftOverText(entry.bytesLeft, locale));
}

QString fileSystemName(FileSystem fileSystem)
{
    switch (fileSystem) {
    case FileSystem::Fat12: return german("FAT12");
    case FileSystem::Fat16: return german("FAT16");
    case FileSystem::Fat32: return german("FAT32");
    case FileSystem::Ntfs: return german("NTFS");
    case FileSystem::Exfat: return german("exFAT");
    }
    return {};
}

QString mbrTypeName(std::uint8_t type)
{
    switch (type) {
    case 0x01: return german("FAT12");
    case 0x04:
    case 0x06:
    case 0x0E: return german("FAT16");
    case 0x05:
    case 0x0F: return german("erweitert");
    case 0x07: return german("NTFS oder exFAT");
    case 0x0B:
    case 0x0C: return german("FAT32");
    case 0x82: return german("Linux-Auslagerung");
    case 0x83: return german("Linux");
    case 0x85: return german("Linux, erweitert");
    case 0x8E: return german("Linux LVM");
    case 0xA5: return german("FreeBSD");
    case 0xEE: return german("GPT-Schutz");
    case 0xEF: return german("EFI-System");
    case 0xFD: return german("Linux RAID");
    default: return german("unbekannt"); // a byte of the file, not an enum of ours
    }
}

} // namespace

QString guidText(const Guid &guid)
{
    // The first three fields are stored little-endian.
    constexpr std::array<int, 16> Order{3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    QString text;
    for (std::size_t i = 0; i < Order.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QStringLiteral("%1").arg(guid[std::size_t(Order[i])], 2, 16, QLatin1Char('0'));
    }
    return text.toUpper();
}

namespace {

QString gptTypeName(const Guid &type)
{
    static const std::array<std::pair<const char *, const char *>, 8> Names{{
        {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "EFI-System"},
        {"EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "Basisdaten (Windows)"},
        {"E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "Reserviert (Windows)"},
        {"0FC63DAF-8483-4772-8E79-3D69D8477DE4", "Linux-Dateisystem"},
        {"0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "Linux-Auslagerung"},
        {"E6D6D379-F507-44C2-A23C-238F2A3DF928", "Linux LVM"},
        {"A19D880F-05FC-4D3B-A006-743F0F84911E", "Linux RAID"},
        {"21686148-6449-6E6F-744E-656564454649", "BIOS-Boot"},
    }};
    const QString text = guidText(type);
    for (const auto &[guid, name] : Names) {
        if (text == QLatin1String(guid))
            return german(name);
    }
    return german("unbekannt");
}

QString fitText(ChsFit fit)
{
    switch (fit) {
    case ChsFit::Exact: return german("passt");
    case ChsFit::Clamped: return german("gekappt, passt");
    case ChsFit::BeyondMarker: return german("„jenseits von CHS“");
    case ChsFit::Differs: return german("passt nicht");
    case ChsFit::NotRecorded: return german("nicht verzeichnet");
    }
    return {};
}

QString chsText(const ChsAddress &address, ChsFit fit, bool judged)
{
    const QString text
        = QStringLiteral("%1/%2/%3").arg(address.cylinder).arg(address.head).arg(address.sector);
    return judged ? german("%1 (%2)").arg(text, fitText(fit)) : text;
}

QString extentText(std::uint64_t first, std::uint64_t count, std::uint32_t sectorBytes,
                   const QLocale &locale)
{
    return german("ab Sektor %1, %2 Sektoren (%3)")
        .arg(grouped(first, locale), grouped(count, locale),
             count > std::numeric_limits<std::uint64_t>::max() / sectorBytes
                 ? german("mehr als 2^64 Byte")
                 : bytesText(count * sectorBytes, locale));
}

calc::ReportRow partitionRow(const PartitionRow &row, const Inspection &inspection,
                             const QLocale &locale)
{
    const std::uint32_t unit = inspection.sectorBytes;
    if (row.scheme == PartitionScheme::Gpt) {
        return {german("GPT-Eintrag %1").arg(row.number()),
                german("%1 (%2); %3")
                    .arg(gptTypeName(row.gpt.type), guidText(row.gpt.type),
                         extentText(row.firstSector(), row.sectorCount(), unit, locale))};
    }
    const PartitionEntry &entry = row.mbr;
    const bool judged = inspection.tableGeometry.has_value();
    QString value
        = german("Typ 0x%1 (%2)%3; Beginn %4, Ende %5; %6")
              .arg(QStringLiteral("%1").arg(entry.type, 2, 16, QLatin1Char('0')).toUpper(),
                   mbrTypeName(entry.type), entry.active ? german(", aktiv") : QString(),
                   chsText(entry.first, row.firstFit, judged),
                   chsText(entry.last, row.lastFit, judged),
                   extentText(entry.firstSector, entry.sectorCount, unit, locale));
    const QString label = entry.logical ? german("Partition %1 (logisch)").arg(entry.number)
                                        : german("Partition %1").arg(entry.number);
    return {label, value};
}

calc::ReportRow bootSectorRow(const FoundBootSector &found, const QLocale &locale)
{
    const BootSector &boot = found.fields;
    const QString label = found.partition == 0
                              ? german("Bootsektor der Platte")
                              : german("Bootsektor von Partition %1").arg(found.partition);
    if (boot.fileSystem == FileSystem::Exfat) {
        const QString offset
            = boot.hiddenSectors == 0
                  ? german("nennt keinen Partitionsbeginn (0)")
                  : german("Partitionsbeginn Sektor %1").arg(grouped(boot.hiddenSectors, locale));
        return {label, german("exFAT (ohne Geometriefelder): %1, %2 Byte je Sektor")
                           .arg(offset, grouped(boot.bytesPerSector, locale))};
    }
    return {label,
            german("%1: %2 Köpfe, %3 Sektoren je Spur, %4 verborgene Sektoren, %5 Byte je "
                   "Sektor")
                .arg(fileSystemName(boot.fileSystem), grouped(boot.heads, locale),
                     grouped(boot.sectorsPerTrack, locale), grouped(boot.hiddenSectors, locale),
                     grouped(boot.bytesPerSector, locale))};
}

void addPartitionRows(std::vector<calc::ReportRow> &rows, const Inspection &inspection,
                      const QLocale &locale)
{
    if (inspection.partitions.empty() && inspection.bootSectors.empty())
        return;
    rows.push_back({german("Partitionen"), {}, true});
    const auto bootRowsOf = [&](int partition) {
        for (const FoundBootSector &found : inspection.bootSectors) {
            if (found.partition == partition)
                rows.push_back(bootSectorRow(found, locale));
        }
    };
    bootRowsOf(0);
    for (const PartitionRow &row : inspection.partitions) {
        rows.push_back(partitionRow(row, inspection, locale));
        if (!(row.scheme == PartitionScheme::Mbr && inspection.gpt))
            bootRowsOf(row.number());
    }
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
        if (geometry.partition == 0)
            return german("Bootsektor (%1)").arg(fileSystemName(geometry.fileSystem));
        return german("Bootsektor (%1, Partition %2)")
            .arg(fileSystemName(geometry.fileSystem))
            .arg(geometry.partition);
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
    case GeometrySource::System: return german("Laufwerksangabe von Windows");
    }
    return {};
}

QString geometryChoiceText(const RecordedGeometry &geometry)
{
    const QString text = QStringLiteral("%1: %2").arg(geometrySourceLabel(geometry),
                                                      geometryText(geometry.geometry));
    if (geometry.sizeMarker)
        return text
               + german(" nach der VHD-Regel (statt %1)")
                     .arg(geometryText(calc::VhdLargestRuleGeometry));
    return text;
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
    rows.push_back({german("Datei"), calc::shownPath(path)});
    rows.push_back({german("Format"), formatText(inspection)});
    rows.push_back({german("Größe der Platte"),
                    inspection.diskSizeRead
                        ? sizeText(inspection.diskBytes, inspection.sectorBytes, locale)
                        : german("nicht gelesen")});
    if (inspection.format != Format::Raw && inspection.fileKind != FileKind::BlockDevice)
        rows.push_back({german("Größe der Datei"), bytesText(inspection.fileBytes, locale)});
    if (!inspection.parent.isEmpty())
        rows.push_back({german("Elterndatei (nicht geöffnet)"), visibleName(inspection.parent)});
    if (!inspection.dataFile.isEmpty())
        rows.push_back({inspection.dataFileOpened ? german("Datendatei (gelesen)")
                                                  : german("Datendatei (fehlt)"),
                        visibleName(inspection.dataFile)});
    for (const NamedFile &file : inspection.files) {
        if (file.role == NamedFile::Role::Extent)
            rows.push_back(
                {german("Teil der Platte"),
                 german("%1 (%2)").arg(visibleName(file.name), namedFileState(file.state))});
    }
    rows.push_back({german("Partitionstabelle"), partitioningText(inspection)});

    rows.push_back({german("Verzeichnete Geometrien"), {}, true});
    for (const RecordedGeometry &entry : inspection.geometries)
        rows.push_back(
            {geometrySourceLabel(entry), recordedText(entry, inspection.sectorBytes, locale)});
    if (inspection.geometries.empty())
        rows.push_back({german("Keine"), german("Das Abbild verzeichnet keine Geometrie.")});

    addPartitionRows(rows, inspection, locale);

    if (!inspection.findings.empty())
        rows.push_back({german("Befunde"), {}, true});
    for (const Finding &finding : inspection.findings)
        rows.push_back({severityLabel(finding.kind), findingSentence(finding, inspection, locale)});
    return rows;
}

QString visibleName(const QString &name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            shown += c;
            shown += name.at(++i);
            continue;
        }
        const QChar::Category category = c.category();
        const bool hidden = category == QChar::Other_Control || category == QChar::Other_Format
                            || category == QChar::Other_Surrogate
                            || category == QChar::Separator_Line
                            || category == QChar::Separator_Paragraph;
        if (hidden)
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString openErrorText(const QString &path, OpenError error, int systemError)
{
    const QString shown = calc::shownPath(path);
    switch (error) {
    case OpenError::None: return {};
    case OpenError::NotFound: return german("„%1“ gibt es nicht.").arg(shown);
    case OpenError::NotPermitted:
        if (platform::isDrive(path))
            return german("„%1“ darf nicht gelesen werden: ein Laufwerk liest nur, wer die Rechte "
                          "dazu hat (unter Windows das Programm als Administrator gestartet, "
                          "unter Linux in der Gruppe „disk“).")
                .arg(shown);
        return german("„%1“ darf nicht gelesen werden.").arg(shown);
    case OpenError::IsDirectory: return german("„%1“ ist ein Ordner, kein Abbild.").arg(shown);
    case OpenError::NotAnImage:
        return german("„%1“ ist weder eine Datei noch ein Blockgerät.").arg(shown);
    case OpenError::Empty: return german("„%1“ ist leer.").arg(shown);
    case OpenError::Failed:
        return german("„%1“ ließ sich nicht lesen: %2").arg(shown, systemErrorText(systemError));
    }
    return {};
}

} // namespace image
