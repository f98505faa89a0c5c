// SPDX-License-Identifier: GPL-3.0-or-later
// The sentences of what the disk records and where it disagrees: partition
// tables, boot sectors, geometries and sizes (the rows of group Disk in
// image/finding_kinds.def).
#include "image/reports/finding_sentences.h"

#include "image/reports/image_report.h"
#include "image/reports/image_words.h"
#include "image/reports/report_text.h"

#include <QStringList>

#include <algorithm>

namespace image {

namespace {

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

// The partitions whose CHS addresses point elsewhere under the geometry.
QString partitionsNotFitting(const Inspection &inspection, HeadsAndSectors geometry)
{
    QStringList numbers;
    for (const PartitionRow &row : inspection.partitions) {
        const PartitionEntry &e = row.mbr;
        if (row.scheme != PartitionScheme::Mbr || !e.holdsData())
            continue;
        if (chsFit(e.first, e.firstSector, geometry) == ChsFit::Differs
            || chsFit(e.last, e.lastSector(), geometry) == ChsFit::Differs)
            numbers << QString::number(e.number);
    }
    return numbers.join(QStringLiteral(", "));
}

// A container's geometry that an emulator hands the guest, against the
// table's or the disk's boot sector's.
QString containerAgainstTableSentence(const Finding &f, const Inspection &inspection)
{
    const RecordedGeometry *container = nullptr;
    for (const RecordedGeometry &entry : inspection.geometries) {
        if (entry.source == f.source && !container)
            container = &entry;
    }
    if (!container)
        return {};
    const HeadsAndSectors own{std::uint32_t(f.value), std::uint32_t(f.other)};
    const QString start
        = german("Die Geometrie %1 (%2) hat höchstens 1024 Zylinder: ein Emulator gibt sie dem "
                 "Gast so, wie sie ist.")
              .arg(sourceName(f.source), geometryText(container->geometry));
    const QString advice
        = german(" F8 („Geometrie ins Abbild schreiben“) mit %1 schriebe Partitionstabelle und "
                 "Bootsektoren passend dazu.")
              .arg(headsAndSectorsText(own));
    if (!inspection.tableGeometry) {
        const RecordedGeometry *boot = bootGeometry(inspection, 0);
        return start
               + german(" Der Bootsektor der Platte geht aber von %1 Köpfen und %2 Sektoren je "
                        "Spur aus.")
                     .arg(boot ? boot->geometry.heads : 0)
                     .arg(boot ? boot->geometry.sectors : 0)
               + advice;
    }
    const QString numbers = partitionsNotFitting(inspection, own);
    QString text = start
                   + german(" Die Partitionstabelle geht aber von %1 Köpfen und %2 Sektoren je "
                            "Spur aus")
                         .arg(inspection.tableGeometry->heads)
                         .arg(inspection.tableGeometry->sectors);
    text += numbers.isEmpty()
                ? german(".")
                : german("; die CHS-Adressen von Partition %1 zeigen dann auf andere Sektoren.")
                      .arg(numbers);
    return text + advice;
}

} // namespace

QString sayDataInParent(const Finding &, const Inspection &, const QLocale &)
{
    return german("Die ersten Sektoren liegen in der Elterndatei, die nicht geöffnet wird; "
                  "Partitionstabelle und Bootsektor bleiben ungelesen.");
}

QString sayVhdSizeMarker(const Finding &, const Inspection &, const QLocale &)
{
    return german("Die Geometrie %1 der VHD-Fußzeile heißt „es gilt die aktuelle "
                  "Größe“; wer nach der Geometrie geht, sieht eine andere Platte.")
        .arg(geometryText(calc::VhdLargestRuleGeometry));
}

QString sayVhdGeometryBytes(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Die Geometrie der VHD-Fußzeile ergibt %1 Byte, %2 als die aktuelle Größe von "
                  "%3 Byte.")
        .arg(value, moreOrLess(f.value, f.other, locale), other);
}

QString sayPartitionChsUnusable(const Finding &, const Inspection &, const QLocale &)
{
    return german("Die CHS-Adressen der Partitionstabelle passen mit keiner Geometrie zu ihren "
                  "LBA-Angaben.");
}

QString sayPartitionChsBeyond(const Finding &, const Inspection &, const QLocale &)
{
    return german("Die Partitionstabelle trägt als CHS-Adressen nur %1 („jenseits von CHS“) "
                  "und verzeichnet daher keine Geometrie.")
        .arg(geometryText({calc::BiosChsLimit.cylinders - 1, calc::BiosChsLimit.heads,
                           calc::BiosChsLimit.sectors}));
}

QString sayPartitionChsAmbiguous(const Finding &f, const Inspection &inspection,
                                 const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die CHS-Adressen der Partitionstabelle passen zu %1 Geometrien (Köpfe/"
                  "Sektoren je Spur): %2. Keine gekappte Adresse entscheidet, daher wird "
                  "keine davon als verzeichnet angeboten.")
        .arg(value, fitsText(inspection.tableFits));
}

QString sayGptNoGeometry(const Finding &, const Inspection &, const QLocale &)
{
    return german("Die Platte ist mit GPT partitioniert, ihr Schutz-MBR verzeichnet keine "
                  "Geometrie.");
}

QString sayGptHeaderMissing(const Finding &, const Inspection &, const QLocale &)
{
    return german("Der Schutz-MBR kündigt eine GPT an, doch weder Sektor 1 noch der letzte "
                  "Sektor trägt ihren Kopf.");
}

QString sayGptHeaderChecksum(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Die Prüfsumme des GPT-Kopfes stimmt nicht (verzeichnet %1, berechnet %2), "
                  "und keine Sicherungskopie hält; die Einträge werden nicht gelesen.")
        .arg(hexText(f.value), hexText(f.other));
}

QString sayGptBackupHeaderUsed(const Finding &, const Inspection &, const QLocale &)
{
    return german("Die Prüfsumme des GPT-Kopfes in Sektor 1 stimmt nicht; gelesen wird seine "
                  "Sicherungskopie im letzten Sektor.");
}

QString sayGptEntriesInvalid(const Finding &, const Inspection &, const QLocale &locale)
{
    return german("Der GPT-Kopf nennt eine ungültige Größe oder Zahl der Einträge (höchstens "
                  "%1 Byte werden gelesen), oder sie liegen nicht auf der Platte.")
        .arg(grouped(MostGptArrayBytes, locale));
}

QString sayGptEntriesChecksum(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Die Prüfsumme der GPT-Einträge stimmt nicht (verzeichnet %1, berechnet %2); "
                  "keiner wird genommen.")
        .arg(hexText(f.value), hexText(f.other));
}

QString sayExtendedChainLoop(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die Kette der logischen Partitionen führt bei Sektor %1 im Kreis; sie wird "
                  "dort beendet.")
        .arg(value);
}

QString sayExtendedChainTooLong(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die Kette der logischen Partitionen hat mehr als %1 Glieder; gelesen werden "
                  "die ersten %1.")
        .arg(value);
}

QString sayExtendedChainBroken(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die Kette der logischen Partitionen bricht bei Sektor %1 ab: dort steht "
                  "kein lesbarer erweiterter Bootsatz (EBR).")
        .arg(value);
}

QString sayPartitionPastEnd(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Partition %1 endet bei Byte %2, %3 Byte hinter dem Ende des Abbilds.")
        .arg(QString::number(f.partition), value, grouped(f.value - f.other, locale));
}

QString sayPartitionInPartCylinder(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Partition %1 endet bei Byte %2 und reicht damit in den angebrochenen "
                  "Zylinder hinter Byte %3, den ihre Geometrie nicht adressiert.")
        .arg(QString::number(f.partition), value, other);
}

QString sayGeometriesDiffer(const Finding &f, const Inspection &inspection, const QLocale &)
{
    const RecordedGeometry *boot = bootGeometry(inspection, f.partition);
    if (!inspection.tableGeometry || !boot)
        return {};
    return german("Die Partitionstabelle geht von %1 Köpfen und %2 Sektoren je Spur aus, der "
                  "Bootsektor %3 von %4 Köpfen und %5 Sektoren je Spur.")
        .arg(QString::number(inspection.tableGeometry->heads),
             QString::number(inspection.tableGeometry->sectors), partitionName(f.partition),
             QString::number(boot->geometry.heads), QString::number(boot->geometry.sectors));
}

QString sayBootSectorHiddenSectors(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    if (f.partition == 0)
        return german("Der Bootsektor der ganzen Platte nennt %1 verborgene Sektoren, als "
                      "läge er in einer Partition; er beginnt aber bei Sektor 0. Wer von ihm "
                      "startet, sucht das System %1 Sektoren zu weit hinten.")
            .arg(value);
    return german("Der Bootsektor von Partition %1 nennt %2 verborgene Sektoren (den Beginn "
                  "seiner Partition), die Partition beginnt aber bei Sektor %3.")
        .arg(QString::number(f.partition), value, other);
}

QString sayBootSectorImpossible(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Der Bootsektor %1 nennt %2 Köpfe und %3 Sektoren je Spur; eine Geometrie "
                  "hat höchstens %4 Köpfe und %5 Sektoren je Spur, diese Angabe ist keine.")
        .arg(partitionName(f.partition), value, other, QString::number(calc::BiosChsLimit.heads),
             QString::number(calc::BiosChsLimit.sectors));
}

QString sayBootSectorNoGeometry(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Der Bootsektor %1 verzeichnet keine Geometrie (0 Köpfe oder 0 Sektoren je "
                  "Spur).")
        .arg(partitionName(f.partition));
}

QString sayBootSectorSectorSize(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Der Bootsektor %1 nennt %2 Byte je Sektor, die Platte hat Sektoren zu %3 "
                  "Byte.")
        .arg(partitionName(f.partition), value, other);
}

QString sayLargeSectors(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die Platte hat Sektoren zu %1 Byte; Sektoren, Zylinder und LBA-Adressen "
                  "hier zählen in dieser Einheit. Der Rechner zählt Sektoren zu %2 Byte, "
                  "daher lässt sich keine Geometrie übernehmen.")
        .arg(value, QString::number(calc::SectorBytes));
}

QString sayNotWholeSectors(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString other = grouped(f.other, locale);
    return german("Die Größe ist kein Vielfaches von %1 Byte: %2.")
        .arg(other, leftOverText(f.value, locale));
}

QString sayNotWholeCylinders(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString other = grouped(f.other, locale);
    return german("Die Größe ist kein ganzes Vielfaches des Zylinders, den die Geometrie %1 "
                  "ergibt (%2 Byte): %3. Das ist bei Platten mit LBA-Adressen üblich.")
        .arg(sourceName(f.source), other, leftOverText(f.value, locale));
}

QString sayContainerGeometryBytes(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Die Geometrie %1 ergibt %2 Byte, %3 als die Größe der Platte von %4 Byte.")
        .arg(sourceName(f.source), value, moreOrLess(f.value, f.other, locale), other);
}

QString sayContainerGeometryUnusable(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Die Geometrie %1 beschreibt keine Platte (sie enthält eine 0 oder mehr als "
                  "%2 Köpfe oder Sektoren je Spur); sie wird nicht angeboten.")
        .arg(sourceName(f.source), QString::number(calc::VhdFooterFieldLimit.heads));
}

QString sayContainerGeometryAgainstTable(const Finding &f, const Inspection &inspection,
                                         const QLocale &)
{
    return containerAgainstTableSentence(f, inspection);
}

QString sayHdiDataSize(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Der HDI-Kopf nennt %1 Byte Daten, seine Geometrie ergibt aber %2 Byte.")
        .arg(value, other);
}

} // namespace image
