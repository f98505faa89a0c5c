// SPDX-License-Identifier: GPL-3.0-or-later
// The sentences of the faults of the file and of its container (the rows
// of group File in image/finding_kinds.def).
#include "image/reports/finding_sentences.h"

#include "image/containers/qcow2.h"
#include "image/reports/image_report.h"
#include "image/reports/image_words.h"
#include "image/reports/report_text.h"

namespace image {

namespace {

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
    case Format::Qcow:
        return german("Die Datei ist ein Abbild im alten Format qcow (Version 1), das qcow2 "
                      "abgelöst hat; dieses Programm liest es nicht. qemu-img convert -O qcow2 "
                      "macht daraus ein lesbares Abbild.");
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

// Why a file the image names is there and did not open.
QString unopenedText(const NamedFile &file)
{
    switch (file.error) {
    case OpenError::NotAnImage: return german("Sie ist weder eine Datei noch ein Blockgerät.");
    case OpenError::IsDirectory: return german("Dort liegt ein Ordner.");
    case OpenError::NotPermitted: return german("Sie darf nicht gelesen werden.");
    case OpenError::Empty: return german("Sie ist leer.");
    case OpenError::None:
    case OpenError::NotFound:
    case OpenError::Failed: break;
    }
    return systemErrorText(file.systemError);
}

} // namespace

QString sayReadFailed(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Das Abbild ließ sich bei Byte %1 nicht lesen.").arg(value);
}

QString sayVhdFooterChecksum(const Finding &f, const Inspection &inspection, const QLocale &)
{
    return vhdFooterChecksumSentence(f, inspection);
}

QString sayVhdFooterAtStartOnly(const Finding &, const Inspection &, const QLocale &)
{
    return german("Am Ende der Datei fehlt die VHD-Fußzeile, gelesen wird ihre Kopie am Anfang: "
                  "die Datei ist wohl abgeschnitten.");
}

QString sayVhdFootersDiffer(const Finding &, const Inspection &, const QLocale &)
{
    return german("Die Kopie der VHD-Fußzeile am Anfang der Datei weicht von der Fußzeile am "
                  "Ende ab.");
}

QString sayVhdShortFooter(const Finding &, const Inspection &, const QLocale &)
{
    return german("Die VHD-Fußzeile am Ende der Datei ist nur %1 Byte lang, wie ältere "
                  "Programme sie schrieben; ihr fehlt nur das letzte, leere Byte.")
        .arg(VhdShortFooterSize);
}

QString sayVhdUnknownType(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Die VHD-Fußzeile nennt die unbekannte Plattenart %1, die Platte wird nicht "
                  "gelesen.")
        .arg(f.value);
}

QString sayVhdTooLarge(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die VHD ist mit %1 Byte größer als die höchstens zulässigen %2 GiB.")
        .arg(value, grouped(calc::VhdLargestBytes >> 30, locale));
}

QString sayVhdFixedDataShort(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Der Datei fehlen %1 Byte der Platte: sie ist kürzer, als die VHD-Fußzeile "
                  "angibt.")
        .arg(value);
}

QString sayVhdHeaderMissing(const Finding &, const Inspection &, const QLocale &)
{
    return german("Der Kopf der dynamischen VHD fehlt an der Stelle, die die Fußzeile nennt; die "
                  "Platte wird nicht gelesen.");
}

QString sayVhdHeaderChecksum(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Die Prüfsumme des Kopfes der dynamischen VHD stimmt nicht (verzeichnet %1, "
                  "berechnet %2): der Kopf ist beschädigt, die Platte wird nicht gelesen.")
        .arg(hexText(f.value), hexText(f.other));
}

QString sayVhdBlockSizeInvalid(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die Blockgröße von %1 Byte im Kopf der dynamischen VHD ist ungültig, die "
                  "Platte wird nicht gelesen.")
        .arg(value);
}

QString sayVhdTableTooSmall(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Die Blocktabelle der VHD hat %1 Einträge, ihre Größe braucht aber %2; die "
                  "Platte wird nicht gelesen.")
        .arg(value, other);
}

QString sayVhdTablePastEnd(const Finding &f, const Inspection &inspection, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    const QString fileBytes = grouped(inspection.fileBytes, locale);
    return german("Die Blocktabelle der VHD beginnt bei Byte %1 und braucht %2 Byte, die Datei "
                  "hat aber nur %3 Byte: sie ist abgeschnitten, die Platte wird nicht gelesen.")
        .arg(value, other, fileBytes);
}

QString sayVhdBlockOutside(const Finding &f, const Inspection &inspection, const QLocale &locale)
{
    const QString fileBytes = grouped(inspection.fileBytes, locale);
    return german("Die Blocktabelle der VHD zeigt hinter das Ende der Datei: gelesen werden "
                  "müssten %1, die Datei hat aber nur %2 Byte.")
        .arg(bytesRange(f, locale), fileBytes);
}

QString sayVhdBitmapUnreadable(const Finding &f, const Inspection &inspection,
                               const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString fileBytes = grouped(inspection.fileBytes, locale);
    return german("Die Sektorbitmap eines Blocks der differenzierenden VHD ließ sich bei Byte "
                  "%1 nicht lesen (die Datei hat %2 Byte); ob seine Sektoren hier oder in der "
                  "Elterndatei liegen, bleibt offen.")
        .arg(value, fileBytes);
}

QString sayQcow2HeaderInvalid(const Finding &, const Inspection &, const QLocale &)
{
    return german("Der qcow2-Kopf nennt eine ungültige Version oder Clustergröße, die Platte wird "
                  "nicht gelesen.");
}

QString sayQcow2HeaderLength(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Der qcow2-Kopf gibt seine Länge mit %1 Byte an; zulässig sind %2 Byte bis "
                  "zur Clustergröße von %3 Byte. Die Platte wird nicht gelesen.")
        .arg(value, grouped(Qcow2Version3HeaderBytes, locale), other);
}

QString sayQcow2Encrypted(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Das qcow2-Abbild ist verschlüsselt (%1); ohne Schlüssel bleiben "
                  "Partitionstabelle und Bootsektor ungelesen.")
        .arg(encryptionText(f.value));
}

QString sayQcow2UnknownFeatures(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Das qcow2-Abbild verlangt Merkmale, die hier nicht gelesen werden (%1), die "
                  "Platte wird nicht gelesen.")
        .arg(hexText(f.value));
}

QString sayQcow2CompressionUnknown(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Das qcow2-Abbild nennt die unbekannte Kompressionsart %1, die Platte wird "
                  "nicht gelesen.")
        .arg(f.value);
}

QString sayQcow2TablePastEnd(const Finding &f, const Inspection &inspection, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    const QString fileBytes = grouped(inspection.fileBytes, locale);
    return german("Die L1-Tabelle des qcow2-Abbilds beginnt bei Byte %1 und braucht %2 Byte, "
                  "die Datei hat aber nur %3 Byte: sie ist abgeschnitten, die Platte wird "
                  "nicht gelesen.")
        .arg(value, other, fileBytes);
}

QString sayQcow2TableTooSmall(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Die L1-Tabelle des qcow2-Abbilds reicht nur für %1 Byte, die Platte soll aber "
                  "%2 Byte groß sein; sie wird nicht gelesen.")
        .arg(value, other);
}

QString sayQcow2Misaligned(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Ein Eintrag des qcow2-Abbilds zeigt auf Byte %1, das auf keiner Grenze der "
                  "Cluster zu %2 Byte liegt: das Abbild ist beschädigt.")
        .arg(value, other);
}

QString sayQcow2ClusterOutside(const Finding &f, const Inspection &inspection,
                               const QLocale &locale)
{
    const QString fileBytes = grouped(inspection.fileBytes, locale);
    return german("Ein Eintrag der L1- oder L2-Tabelle zeigt hinter das Ende der Datei: "
                  "gelesen werden müssten %1, die Datei hat aber nur %2 Byte.")
        .arg(bytesRange(f, locale), fileBytes);
}

QString sayQcow2DataFileOutside(const Finding &f, const Inspection &inspection,
                                const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Ein Eintrag der L2-Tabelle zeigt hinter das Ende der Datendatei „%1“: "
                  "gelesen werden müssten ihre Bytes %2 bis %3.")
        .arg(visibleName(inspection.dataFile), value, other);
}

QString sayQcow2EntryInvalid(const Finding &f, const Inspection &, const QLocale &)
{
    return german("Ein Eintrag der L2-Tabelle des qcow2-Abbilds (%1) ist ungültig: er nennt "
                  "keinen Cluster, oder einen komprimierten in einer externen Datendatei.")
        .arg(hexText(f.value));
}

QString sayQcow2CompressedBad(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Der komprimierte Cluster bei Byte %1 des qcow2-Abbilds lässt sich nicht "
                  "entpacken: das Abbild ist beschädigt.")
        .arg(value);
}

QString sayQcow2BackingNameTooLong(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Der Name der Elterndatei ist laut qcow2-Kopf %1 Byte lang, länger als die "
                  "%2 Byte eines Namens: er wird nicht gelesen, und was in der Elterndatei "
                  "liegt, bleibt ungelesen.")
        .arg(value, other);
}

QString sayQcow2BackingNameOutside(const Finding &f, const Inspection &inspection,
                                   const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    const QString fileBytes = grouped(inspection.fileBytes, locale);
    return german("Der Name der Elterndatei soll bei Byte %1 stehen und %2 Byte lang sein, die "
                  "Datei hat aber nur %3 Byte.")
        .arg(value, other, fileBytes);
}

QString sayQcow2ExtensionsBad(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Eine Erweiterung des qcow2-Kopfes bei Byte %1 reicht über den Kopf hinaus; "
                  "die folgenden werden nicht gelesen.")
        .arg(value);
}

QString sayQcow2DataFileUnnamed(const Finding &, const Inspection &, const QLocale &)
{
    return german("Das qcow2-Abbild hält seine Daten in einer externen Datei, nennt sie aber "
                  "nicht; die Platte wird nicht gelesen.");
}

QString sayQcow2DataFileMissing(const Finding &, const Inspection &inspection, const QLocale &)
{
    return german("Das qcow2-Abbild hält seine Daten in der Datei „%1“, die neben ihm fehlt; "
                  "Partitionstabelle und Bootsektor bleiben ungelesen.")
        .arg(visibleName(inspection.dataFile));
}

QString sayQcow2DataFileElsewhere(const Finding &, const Inspection &inspection, const QLocale &)
{
    return german("Das qcow2-Abbild hält seine Daten in der Datei „%1“, die nicht im Ordner des "
                  "Abbilds liegt und nicht geöffnet wird; Partitionstabelle und Bootsektor "
                  "bleiben ungelesen.")
        .arg(visibleName(inspection.dataFile));
}

QString sayNamedFileUnreadable(const Finding &f, const Inspection &inspection, const QLocale &)
{
    if (f.value >= inspection.files.size())
        return {};
    const NamedFile &file = inspection.files[f.value];
    const QString start = file.role == NamedFile::Role::DataFile
                              ? german("Die Datendatei „%1“ lässt sich nicht öffnen: %2 ")
                              : german("Den Teil „%1“ der Platte gibt es, er lässt sich aber "
                                       "nicht öffnen: %2 ");
    return start.arg(visibleName(file.name), unopenedText(file))
           + german("Die Platte wird nicht gelesen.");
}

QString sayWorkBudgetSpent(const Finding &, const Inspection &inspection, const QLocale &)
{
    return german("Die %1-Datei verlangt zum Lesen ihrer ersten Sektoren mehr Arbeit, als eine "
                  "Prüfung sich nimmt (lange Ketten von Verweisen oder gepackten Blöcken); "
                  "was danach käme, bleibt ungelesen.")
        .arg(containerName(inspection.format));
}

QString sayContainerNotRead(const Finding &, const Inspection &inspection, const QLocale &)
{
    return notReadSentence(inspection.format);
}

QString sayContainerHeaderInvalid(const Finding &f, const Inspection &inspection,
                                  const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Der Kopf der %1-Datei enthält einen ungültigen Wert (%2), die Platte wird "
                  "nicht gelesen.")
        .arg(containerName(inspection.format), value);
}

QString sayContainerCutShort(const Finding &f, const Inspection &inspection, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Die %1-Datei endet nach %2 Byte, mitten in ihrem Kopf von %3 Byte: sie ist "
                  "abgeschnitten.")
        .arg(containerName(inspection.format), value, other);
}

QString sayContainerTablePastEnd(const Finding &f, const Inspection &inspection,
                                 const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Eine Tabelle der %1-Datei reicht bis Byte %2, die Datei hat aber nur %3 "
                  "Byte: sie ist abgeschnitten.")
        .arg(containerName(inspection.format), value, other);
}

QString sayContainerBlockOutside(const Finding &f, const Inspection &inspection,
                                 const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    const QString fileBytes = grouped(inspection.fileBytes, locale);
    return german("Ein Eintrag der Blocktabelle der %1-Datei verweist auf die Bytes %2 bis %3, "
                  "die Datei endet aber nach %4 Byte.")
        .arg(containerName(inspection.format), value, other, fileBytes);
}

QString sayContainerTableTooSmall(const Finding &f, const Inspection &inspection,
                                  const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    const QString other = grouped(f.other, locale);
    return german("Die Blocktabelle der %1-Datei reicht nur für %2 Byte, die Platte soll aber "
                  "%3 Byte groß sein.")
        .arg(containerName(inspection.format), value, other);
}

QString sayContainerCodecUnknown(const Finding &f, const Inspection &inspection, const QLocale &)
{
    return german("Ein Block der %1-Datei ist mit „%2“ gepackt, das hier nicht entpackt wird; "
                  "Partitionstabelle und Bootsektor bleiben ungelesen.")
        .arg(containerName(inspection.format), fourCharacterTag(f.value));
}

QString sayContainerDataDamaged(const Finding &f, const Inspection &inspection,
                                const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die Daten der Platte ab Byte %1 lassen sich nicht entpacken: die %2-Datei "
                  "ist beschädigt.")
        .arg(value, containerName(inspection.format));
}

QString sayContainerFeatures(const Finding &f, const Inspection &inspection, const QLocale &)
{
    return german("Die %1-Datei verlangt Merkmale, die hier nicht gelesen werden (%2), die "
                  "Platte wird nicht gelesen.")
        .arg(containerName(inspection.format), hexText(f.value));
}

QString sayContainerSectorBytes(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die Platte hat Sektoren von %1 Byte; die Partitionstabelle wird mit "
                  "Sektoren von 512 Byte gelesen.")
        .arg(value);
}

QString sayContainerLogPending(const Finding &, const Inspection &, const QLocale &)
{
    return german("Das Protokoll der VHDX-Datei ist nicht eingespielt: Daten, die nur dort "
                  "stehen, bleiben ungelesen.");
}

QString sayDescriptorTooLong(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die Beschreibung der VMDK-Datei ist länger als die gelesenen %1 Zeilen oder "
                  "Byte; der Rest bleibt ungelesen.")
        .arg(value);
}

QString sayMetadataLoop(const Finding &f, const Inspection &inspection, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    return german("Die Kette der Einträge der %1-Datei kehrt bei Byte %2 zu sich zurück oder "
                  "ist zu lang; sie wird dort abgebrochen.")
        .arg(containerName(inspection.format), value);
}

QString sayExtentMissing(const Finding &f, const Inspection &inspection, const QLocale &)
{
    return german("Den Teil „%1“ der Platte gibt es nicht; die Platte wird nicht gelesen.")
        .arg(namedFileText(inspection, f.value));
}

QString sayExtentElsewhere(const Finding &f, const Inspection &inspection, const QLocale &)
{
    return german("Der Teil „%1“ der Platte liegt nicht im Ordner des Abbilds und wird nicht "
                  "geöffnet; die Platte wird nicht gelesen.")
        .arg(namedFileText(inspection, f.value));
}

QString sayExtentShort(const Finding &f, const Inspection &inspection, const QLocale &locale)
{
    const QString other = grouped(f.other, locale);
    return german("Dem Teil „%1“ der Platte fehlen %2 Byte, die die Beschreibung nennt.")
        .arg(namedFileText(inspection, f.value), other);
}

QString sayRdbChecksum(const Finding &f, const Inspection &, const QLocale &locale)
{
    const QString value = grouped(f.value, locale);
    if (f.partition == 0)
        return german("Die Prüfsumme des Rigid Disk Blocks in Block %1 stimmt nicht; seine "
                      "Geometrie wird nicht gelesen.")
            .arg(value);
    return german("Die Prüfsumme des PART-Blocks in Block %1 (Partition %2) stimmt nicht.")
        .arg(value, QString::number(f.partition));
}

} // namespace image
