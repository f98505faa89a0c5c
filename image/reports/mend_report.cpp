// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/reports/mend_report.h"

#include "calc/file_names.h"
#include "image/platform/platform.h"

#include "image/reports/image_report.h"
#include "image/reports/report_text.h"
#include "image/reports/write_report.h"
#include "image/tables/ebr_chain.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace image {

namespace {

QString chsText(std::span<const std::uint8_t> bytes)
{
    const std::uint32_t cylinder = ((std::uint32_t(bytes[1]) & 0xC0) << 2) | bytes[2];
    return QStringLiteral("%1/%2/%3").arg(cylinder).arg(bytes[0]).arg(bytes[1] & 0x3F);
}

QString valueText(MendField field, const std::vector<std::uint8_t> &bytes)
{
    switch (field) {
    case MendField::FirstChs:
    case MendField::LastChs: return chsText(bytes);
    case MendField::SectorsPerTrack:
    case MendField::Heads: return QString::number(le16(bytes, 0));
    case MendField::VhdGeometry: return geometryText({be16(bytes, 0), bytes[2], bytes[3]});
    case MendField::VhdCurrentSize: return grouped(be64(bytes, 0), QLocale());
    case MendField::VhdTableEntries: return QString::number(be32(bytes, 0));
    case MendField::VhdChecksum:
    case MendField::VhdHeaderChecksum:
        return QStringLiteral("0x%1").arg(be32(bytes, 0), 8, 16, QLatin1Char('0'));
    }
    return {};
}

QString fieldName(MendField field)
{
    switch (field) {
    case MendField::FirstChs: return german("Anfang (C/H/S)");
    case MendField::LastChs: return german("Ende (C/H/S)");
    case MendField::SectorsPerTrack: return german("Sektoren je Spur");
    case MendField::Heads: return german("Köpfe");
    case MendField::VhdGeometry: return german("Geometrie");
    case MendField::VhdCurrentSize: return german("Aktuelle Größe");
    case MendField::VhdChecksum:
    case MendField::VhdHeaderChecksum: return german("Prüfsumme");
    case MendField::VhdTableEntries: return german("Einträge der Blocktabelle");
    }
    return {};
}

QString placeName(MendPlace place, int partition)
{
    const QString number = QString::number(partition);
    switch (place) {
    case MendPlace::PartitionTable: return german("Partition %1").arg(number);
    case MendPlace::ExtendedLink: return german("Verweis auf Partition %1").arg(number);
    case MendPlace::BootSector:
        return partition == 0 ? german("Bootsektor")
                              : german("Bootsektor von Partition %1").arg(number);
    case MendPlace::BackupBootSector:
        return german("Sicherungs-Bootsektor von Partition %1").arg(number);
    case MendPlace::VhdFooter: return german("VHD-Fußzeile");
    case MendPlace::VhdFooterCopy: return german("Kopie der VHD-Fußzeile am Anfang");
    case MendPlace::VhdDynamicHeader: return german("Kopf der dynamischen VHD");
    }
    return {};
}

QString sourceFormatName(Format format)
{
    switch (format) {
    case Format::Raw: return german("Rohabbild");
    case Format::VhdFixed: return german("VHD mit fester Größe");
    case Format::VhdDynamic: return german("dynamische VHD");
    case Format::VhdDifferencing: return german("differenzierende VHD");
    case Format::Qcow2: return german("qcow2-Abbild");
    case Format::Qcow: return german("qcow-Abbild (Version 1)");
    case Format::Vmdk: return german("VMDK-Abbild");
    case Format::Vdi: return german("VDI-Abbild");
    case Format::Vhdx: return german("VHDX-Abbild");
    case Format::Qed: return german("QED-Abbild");
    case Format::Chd: return german("CHD-Abbild");
    case Format::Luks: return german("LUKS-Datenträger");
    case Format::Iso9660: return german("CD-Abbild (ISO 9660)");
    case Format::Hdi: return german("HDI-Abbild");
    case Format::Nhd: return german("NHD-Abbild");
    case Format::Hdx: return german("HDX-Abbild");
    case Format::Hdf: return german("HDF-Abbild");
    }
    return {};
}

QString dynamicTableSentence(std::uint64_t qemuBytes, std::uint64_t tableBytes,
                             const QLocale &locale)
{
    return german("QEMU öffnet diese dynamische VHD nicht: die Geometrie in ihrer Fußzeile ergibt "
                  "%1, ihre Blocktabelle reicht aber nur für %2.")
        .arg(bytesText(qemuBytes, locale), bytesText(tableBytes, locale));
}

QString chainEndText(ChainEnd end)
{
    switch (end) {
    case ChainEnd::Complete: return german("endet");
    case ChainEnd::Loop: return german("läuft im Kreis");
    case ChainEnd::TooLong: return german("hat mehr als 128 Glieder");
    case ChainEnd::Unreadable: return german("bricht ab (nicht lesbar)");
    case ChainEnd::NotAnEbr: return german("bricht ab (kein EBR)");
    }
    return {};
}

QString withSuffix(const QString &original, const QString &stem, const QString &suffix)
{
    const QFileInfo info(original);
    QString name = info.dir().filePath(stem + QLatin1Char('.') + suffix);
    if (QFileInfo(name).absoluteFilePath() == info.absoluteFilePath())
        name = info.dir().filePath(stem + german("-kopie.") + suffix);
    return name;
}

QString suffixOf(const QString &original)
{
    const QString suffix = QFileInfo(original).suffix();
    return suffix.isEmpty() ? QStringLiteral("img") : suffix;
}

} // namespace

QString rowLine(const PlanRow &row)
{
    return german("%1: %2 → %3").arg(row.field, row.before, row.after);
}

std::vector<PlanRow> mendRows(const MendPlan &plan, const QLocale &locale)
{
    std::vector<PlanRow> rows;
    for (const MendChange &change : plan.changes) {
        rows.push_back({german("%1: %2").arg(placeName(change.place, change.partition),
                                             fieldName(change.field)),
                        german("Byte %1").arg(grouped(change.fileOffset, locale)),
                        valueText(change.field, change.before),
                        valueText(change.field, change.after)});
    }
    return rows;
}

QString mendRefusalSentence(const MendRefusal &r, const MendPlan &plan, const QLocale &locale)
{
    const QString partition = QString::number(r.partition);
    switch (r.kind) {
    case MendRefusalKind::GeometryInvalid:
        return german("Ins Abbild lassen sich nur 1 bis 255 Köpfe und 1 bis 63 Sektoren je Spur "
                      "schreiben, nicht %1 Köpfe und %2 Sektoren je Spur.")
            .arg(r.value)
            .arg(r.other);
    case MendRefusalKind::VhdCylindersInvalid:
        return german("Die Fußzeile einer VHD nimmt 1 bis 65535 Zylinder auf, nicht %1.")
            .arg(r.value);
    case MendRefusalKind::ContainerNotWritable:
        return german("In ein %1 wird nicht geschrieben; bitte zuerst mit „Abbild umwandeln“ ein "
                      "Rohabbild oder eine VHD daraus machen.")
            .arg(sourceFormatName(plan.format));
    case MendRefusalKind::DiskUnreadable:
        return german("Die Platte im Abbild lässt sich nicht vollständig lesen, und ohne sie wäre "
                      "jede Änderung geraten.");
    case MendRefusalKind::PartitionPastEnd:
        return german("Partition %1 reicht bis Byte %2 und damit über das Ende der Platte (%3) "
                      "hinaus: das Abbild ist wohl abgeschnitten.")
            .arg(partition, grouped(r.value, locale), bytesText(r.other, locale));
    case MendRefusalKind::HiddenSectorsDiffer:
        return german("Der Bootsektor von Partition %1 nennt %2 verborgene Sektoren, die "
                      "Partitionstabelle lässt sie aber bei Sektor %3 beginnen: welche Angabe "
                      "gilt, wäre geraten.")
            .arg(partition, grouped(r.value, locale), grouped(r.other, locale));
    case MendRefusalKind::CylinderBoundaryLost:
        return german("Die DOS-Partition %1 beginnt bei Sektor %2 an einer Zylindergrenze, wie DOS "
                      "es verlangt, läge mit %3 Sektoren je Zylinder aber nicht mehr an einer.")
            .arg(partition, grouped(r.value, locale), grouped(r.other, locale));
    case MendRefusalKind::DynamicTableTooSmall:
        return dynamicTableSentence(r.value, r.other, locale);
    case MendRefusalKind::ExtendedChainBroken:
        return german("Die Kette der logischen Laufwerke in Partition %1 %2 bei Sektor %3; ohne "
                      "die ganze Kette wäre jede Änderung an ihr geraten.")
            .arg(partition, chainEndText(ChainEnd(r.other)), grouped(r.value, locale));
    case MendRefusalKind::NothingRecorded:
        return german("Nichts im Abbild verzeichnet eine Geometrie: keine DOS-Partitionstabelle "
                      "(die schützende einer GPT-Platte verzeichnet keine), kein Bootsektor, "
                      "keine VHD-Fußzeile; es gibt nichts, wohin sie geschrieben würde.");
    case MendRefusalKind::WholeNotPossible:
        if (r.value > r.other)
            return german("QEMU läse von dieser VHD mit der neuen Geometrie %1, mehr als ihre "
                          "%2, und bis dahin auffüllen lässt sie sich hier nicht; mit „Genaue "
                          "Größe behalten“ wird sie dennoch so geschrieben, oder „Abbild "
                          "umwandeln“ schreibt sie neu.")
                .arg(bytesText(r.value, locale), bytesText(r.other, locale));
        return german("QEMU läse von dieser VHD mit der neuen Geometrie nur %1 der %2, und auf "
                      "ganze Zylinder auffüllen lässt sie sich hier nicht; mit „Genaue Größe "
                      "behalten“ wird sie dennoch so geschrieben, oder „Abbild umwandeln“ schreibt "
                      "sie neu.")
            .arg(bytesText(r.value, locale), bytesText(r.other, locale));
    }
    return {};
}

QString mendSummary(const MendPlan &plan)
{
    const QString geometry = german("%1 Köpfe und %2 Sektoren je Spur")
                                 .arg(plan.geometry.heads)
                                 .arg(plan.geometry.sectors);
    if (!plan.refusals.empty())
        return german("Für %1 wird nichts geschrieben:").arg(geometry);
    if (plan.changes.empty())
        return german("Das Abbild verzeichnet %1 schon überall; es gibt nichts zu ändern.")
            .arg(geometry);
    if (plan.changes.size() == 1)
        return german("Für %1 ändert sich in der Kopie 1 Feld, alles andere bleibt Byte für Byte:")
            .arg(geometry);
    return german("Für %1 ändern sich in der Kopie %2 Felder, alles andere bleibt Byte für Byte:")
        .arg(geometry)
        .arg(plan.changes.size());
}

QString derivedCylindersNote(const MendPlan &plan, const QLocale &locale)
{
    if (!plan.cylindersFromSize || plan.padded())
        return {};
    return german("Die VHD-Fußzeile erhält %1 Zylinder: so viele ganze Zylinder zu %2 Köpfen und "
                  "%3 Sektoren je Spur fasst die Platte (%4), mindestens 1 und höchstens 65535.")
        .arg(grouped(plan.geometry.cylinders, locale))
        .arg(plan.geometry.heads)
        .arg(plan.geometry.sectors)
        .arg(bytesText(plan.diskBytes, locale));
}

QString conversionSummary(const ConvertPlan &plan)
{
    return plan.writable() ? german("Die neue Datei wird so aussehen:")
                           : german("So wird nichts geschrieben:");
}

namespace {

QString footerSourceText(const ConvertPlan &plan)
{
    switch (plan.request.footer) {
    case FooterFrom::Fields: return german(" (aus den Feldern)");
    case FooterFrom::Given: return german(" (angegeben)");
    case FooterFrom::Image:
        return plan.recorded
                   ? german(" (die des Abbilds, aus %1)").arg(geometrySourceLabel(*plan.recorded))
                   : german(" (aus den Feldern)");
    }
    return {};
}

// A footer's current size, and its original size where that differs.
QString footerSizesText(const VhdFooter &footer, const QLocale &locale)
{
    if (footer.currentSize == footer.originalSize)
        return bytesText(footer.currentSize, locale);
    return german("%1 / %2").arg(bytesText(footer.currentSize, locale),
                                 bytesText(footer.originalSize, locale));
}

} // namespace

std::vector<PlanRow> conversionRows(const ConvertPlan &plan, const QLocale &locale)
{
    std::vector<PlanRow> rows;
    rows.push_back({german("Format"),
                    {},
                    sourceFormatName(plan.source),
                    imageFormatText(plan.request.format)});
    QString size = bytesText(plan.diskBytes, locale);
    if (plan.padded() && plan.padGeometry.cylinders != 0)
        size += german(" (aufgefüllt auf %1)").arg(geometryText(plan.padGeometry));
    else if (plan.padded())
        size += german(" (aufgefüllt auf ganze Sektoren)");
    rows.push_back({german("Größe der Platte"), {}, bytesText(plan.sourceDiskBytes, locale), size});
    if (plan.footerGeometry) {
        const QString from = footerSourceText(plan);
        const std::optional<VhdFooter> &was = plan.sourceFooter;
        rows.push_back({german("Geometrie in der VHD-Fußzeile"),
                        {},
                        was ? geometryText(was->geometry) : german("–"),
                        geometryText(*plan.footerGeometry) + from});
        rows.push_back({german("Aktuelle und ursprüngliche Größe"),
                        {},
                        was ? footerSizesText(*was, locale) : german("–"),
                        bytesText(plan.diskBytes, locale)});
    }
    return rows;
}

QString conversionRefusalSentence(const ConvertRefusal &r, const QLocale &locale)
{
    switch (r.kind) {
    case ConvertRefusalKind::DiskUnreadable:
        return german("Die Platte dieses Abbilds lässt sich nicht für sich lesen: sie liegt zum "
                      "Teil in einer Basisdatei, oder die Tabellen des Formats sind beschädigt.");
    case ConvertRefusalKind::ReadFailed:
        return german("Beim Planen ließ sich ein Teil des Abbilds nicht lesen (ein Lesefehler); "
                      "ein Plan ohne ihn wäre nicht ganz, so wird nichts geschrieben.");
    case ConvertRefusalKind::GeometryInvalid:
        return german("Zylinder, Köpfe und Sektoren je Spur müssen ganze Zahlen ab 1 sein.");
    case ConvertRefusalKind::NoRecordedGeometry:
        return german("Das Abbild verzeichnet keine Geometrie, deren Zylinder aufgefüllt oder die "
                      "in die Fußzeile geschrieben werden könnte.");
    case ConvertRefusalKind::PadWouldCut:
        if (r.partition != 0)
            return german("Mit %1 Byte wäre das neue Abbild kleiner als die Platte (%2) und "
                          "schnitte in Partition %3; abgeschnitten wird nie.")
                .arg(grouped(r.value, locale), bytesText(r.other, locale))
                .arg(r.partition);
        return german("Mit %1 Byte wäre das neue Abbild kleiner als die Platte (%2); "
                      "abgeschnitten wird nie.")
            .arg(grouped(r.value, locale), bytesText(r.other, locale));
    case ConvertRefusalKind::PadTooLarge:
        return german("Auf ganze Zylinder aufgefüllt bräuchte die Platte %1 Zylinder, mehr als "
                      "eine Geometrie fasst.")
            .arg(grouped(r.value, locale));
    case ConvertRefusalKind::VhdTooLarge:
        return german("Eine VHD fasst höchstens 2040 GiB, die Platte hätte aber %1.")
            .arg(bytesText(r.value, locale));
    case ConvertRefusalKind::FooterGeometryInvalid:
        return german("Die Geometrie mit %1 Zylindern und %2 Köpfen passt nicht in die Fußzeile "
                      "einer VHD (höchstens 65535 Zylinder, 255 Köpfe und 255 Sektoren je Spur).")
            .arg(grouped(r.value, locale), grouped(r.other, locale));
    case ConvertRefusalKind::DynamicTableTooSmall:
        return dynamicTableSentence(r.value, r.other, locale);
    }
    return {};
}

namespace {

// QEMU's reading of a footer geometry (qemuVhdBytes) against the disk's
// bytes, where the size was kept on request.
QString qemuSentence(const calc::WholeGeometry &geometry, std::uint64_t qemu,
                     std::uint64_t diskBytes, bool fixed, const QLocale &locale)
{
    const QString difference = qemu < diskBytes
                                   ? german("%1 weniger").arg(bytesText(diskBytes - qemu, locale))
                                   : german("%1 mehr").arg(bytesText(qemu - diskBytes, locale));
    const QString reading = german("QEMU liest diese VHD nach ihrer Geometrie %1 als %2, %3 als "
                                   "die Platte hat")
                                .arg(geometryText(geometry), bytesText(qemu, locale), difference);
    const QString kept = german(" Die genaue Größe ist so gewählt; ohne „Genaue Größe behalten“ "
                                "wird die Platte bis dahin mit Nullen aufgefüllt.");
    if (qemu > diskBytes && fixed)
        return reading
               + german(": der Gast liest die Fußzeile als Sektor seiner Platte, und schreibt er "
                        "dorthin, ist die Datei zerstört.")
               + kept;
    if (qemu > diskBytes)
        return reading
               + german(": was der Gast dort schreibt, sehen Hyper-V und VirtualBox nicht, sie "
                        "lesen nur die aktuelle Größe.")
               + kept;
    return reading
           + german(": die genaue Größe ist so gewählt; ohne „Genaue Größe behalten“ wird die "
                    "Platte auf ganze Zylinder aufgefüllt und ganz gelesen.");
}

// The padding that makes QEMU, Hyper-V and VirtualBox read the same whole disk.
QString wholeSentence(const calc::WholeGeometry &geometry, std::uint64_t from, std::uint64_t to,
                      const QLocale &locale)
{
    return german("Die Platte wird mit Nullen von %1 auf %2 ganze Zylinder zu %3 Köpfen und %4 "
                  "Sektoren je Spur aufgefüllt (%5), damit QEMU, Hyper-V und VirtualBox sie ganz "
                  "lesen; „Genaue Größe behalten“ (auf der Befehlszeile --exact-size) behält "
                  "%1, dann liest QEMU "
                  "weniger.")
        .arg(bytesText(from, locale), grouped(geometry.cylinders, locale))
        .arg(geometry.heads)
        .arg(geometry.sectors)
        .arg(bytesText(to, locale));
}

// The padding to a footer geometry that gives more than the disk.
QString footerSentence(const calc::WholeGeometry &geometry, std::uint64_t from, std::uint64_t to,
                       bool fixed, const QLocale &locale)
{
    const QString added = bytesText(to - from, locale);
    return german("Die Geometrie %1 der VHD-Fußzeile ergibt %2, %3 mehr als die Platte (%4); so "
                  "wird die Platte mit %3 Nullen auf diese %5 ganzen Zylinder aufgefüllt, damit "
                  "QEMU, Hyper-V und VirtualBox dieselbe Platte lesen%6; „Genaue Größe behalten“ "
                  "(auf der Befehlszeile --exact-size) behält %4, dann liest QEMU %7.")
        .arg(geometryText(geometry), bytesText(to, locale), added, bytesText(from, locale),
             grouped(geometry.cylinders, locale),
             fixed ? german(" und kein Gast die Fußzeile überschreibt") : QString(),
             fixed ? german("die Fußzeile als Sektor der Platte")
                   : german("über die Daten hinaus"));
}

} // namespace

QString qemuSizeNote(const ConvertPlan &plan, const QLocale &locale)
{
    const bool unopened
        = std::any_of(plan.refusals.begin(), plan.refusals.end(), [](const ConvertRefusal &r) {
              return r.kind == ConvertRefusalKind::DynamicTableTooSmall;
          });
    if (!plan.qemuSeesOther() || unopened)
        return {};
    return qemuSentence(*plan.footerGeometry, plan.qemuBytes(), plan.diskBytes,
                        plan.request.format == ImageFormat::VhdFixed, locale);
}

QString qemuSizeNote(const MendPlan &plan, const QLocale &locale)
{
    if (!plan.qemuSeesOther())
        return {};
    return qemuSentence(plan.geometry, plan.qemuBytes(), plan.diskBytes,
                        plan.format == Format::VhdFixed, locale);
}

QString wholeNote(const ConvertPlan &plan, const QLocale &locale)
{
    switch (plan.whole) {
    case WholePadding::None: return {};
    case WholePadding::Sectors:
        return german("Die Platte (%1) ist kein Vielfaches von 512 Byte; eine VHD hat nur ganze "
                      "Sektoren, so wird ihr letzter mit Nullen auf %2 aufgefüllt.")
            .arg(bytesText(plan.wholeFrom, locale), bytesText(plan.diskBytes, locale));
    case WholePadding::Cylinders:
        return wholeSentence(*plan.footerGeometry, plan.wholeFrom, plan.diskBytes, locale);
    case WholePadding::Geometry:
        return footerSentence(*plan.footerGeometry, plan.wholeFrom, plan.diskBytes,
                              plan.request.format == ImageFormat::VhdFixed, locale);
    }
    return {};
}

QString wholeNote(const MendPlan &plan, const QLocale &locale)
{
    if (!plan.padded())
        return {};
    if (plan.paddedToGeometry)
        return footerSentence(plan.geometry, plan.diskBytes, plan.paddedBytes,
                              plan.format == Format::VhdFixed, locale);
    return wholeSentence(plan.geometry, plan.diskBytes, plan.paddedBytes, locale);
}

QStringList planNotes(const MendPlan &plan, const QLocale &locale)
{
    QStringList notes;
    for (const QString &note :
         {derivedCylindersNote(plan, locale), wholeNote(plan, locale), qemuSizeNote(plan, locale)})
        if (!note.isEmpty())
            notes << note;
    return notes;
}

QStringList planNotes(const ConvertPlan &plan, const QLocale &locale)
{
    QStringList notes;
    for (const QString &note : {wholeNote(plan, locale), qemuSizeNote(plan, locale)})
        if (!note.isEmpty())
            notes << note;
    return notes;
}

namespace {

bool isVhd(Format format)
{
    return format == Format::VhdFixed || format == Format::VhdDynamic;
}

QString fieldValues(const calc::WholeGeometry &g, bool cylinders)
{
    const QString hs = german("Köpfe %1 und Sektoren je Spur %2").arg(g.heads).arg(g.sectors);
    return cylinders ? german("Zylinder %1, ").arg(g.cylinders) + hs : hs;
}

} // namespace

QString fieldsUsedSentence(const MendPlan &plan)
{
    QString text
        = german("Geschrieben werden %1 aus den Feldern")
              .arg(fieldValues(plan.geometry, isVhd(plan.format) && !plan.cylindersFromSize));
    if (isVhd(plan.format) && plan.cylindersFromSize)
        text += german("; das Feld „Cylinders“ ist leer: die Fußzeile erhält so viele ganze "
                       "Zylinder, wie die Platte fasst");
    else if (!isVhd(plan.format))
        text += german(" (die Zylinder braucht nur die Fußzeile einer VHD)");
    return text + german(".");
}

QString fieldsUsedSentence(const ConvertPlan &plan)
{
    const ConvertRequest &r = plan.request;
    const bool footer = r.format != ImageFormat::Raw && r.footer == FooterFrom::Fields;
    const bool pad = r.pad == PadTo::FieldCylinders;
    if (!footer && !pad)
        return german("Die Werte der Felder werden nicht gebraucht.");
    const QString values = fieldValues(r.fields, true);
    if (footer && pad)
        return german("Aus den Feldern: %1, für die Fußzeile und das Auffüllen.").arg(values);
    return footer ? german("Aus den Feldern: %1, für die Fußzeile.").arg(values)
                  : german("Aus den Feldern: %1, für das Auffüllen.").arg(values);
}

QString mendStep(const MendRefusal &refusal)
{
    switch (refusal.kind) {
    case MendRefusalKind::GeometryInvalid:
        return german("Abhilfe: im Hauptfenster „Heads“ (1 bis 255) und „Sectors“ (1 bis 63) "
                      "ändern.");
    case MendRefusalKind::VhdCylindersInvalid:
    case MendRefusalKind::DynamicTableTooSmall:
        return german("Abhilfe: im Hauptfenster das Feld „Cylinders“ leeren; dann erhält die "
                      "Fußzeile so viele ganze Zylinder, wie die Platte fasst.");
    case MendRefusalKind::CylinderBoundaryLost:
        return german("Abhilfe: die Köpfe und Sektoren eintragen, mit denen die Partition angelegt "
                      "wurde; „Abbild öffnen“ (Strg+O) zeigt, welche das Abbild verzeichnet.");
    case MendRefusalKind::DiskUnreadable:
    case MendRefusalKind::PartitionPastEnd:
        return german("Abhilfe: ein vollständiges Abbild öffnen; eine Basisdatei muss im selben "
                      "Ordner liegen.");
    case MendRefusalKind::HiddenSectorsDiffer:
        return german("Abhilfe: erst mit einem Werkzeug des Dateisystems die verborgenen Sektoren "
                      "im Bootsektor berichtigen; das Programm rät hier nicht.");
    case MendRefusalKind::ExtendedChainBroken:
        return german("Abhilfe: die Kette der logischen Laufwerke mit einem Partitionierprogramm "
                      "berichtigen; das Programm rät hier nicht.");
    case MendRefusalKind::ContainerNotWritable:
    case MendRefusalKind::NothingRecorded:
    case MendRefusalKind::WholeNotPossible: break; // the sentence names the step
    }
    return {};
}

QString conversionStep(const ConvertRefusal &refusal, const ConvertPlan &plan)
{
    const bool vhd = plan.request.format != ImageFormat::Raw;
    switch (refusal.kind) {
    case ConvertRefusalKind::GeometryInvalid:
        return vhd ? german("Abhilfe: „die des Abbilds“ als Geometrie der Fußzeile und ein "
                            "anderes Auffüllen als „auf die Zylinder der Felder“ wählen, oder im "
                            "Hauptfenster „Cylinders“, „Heads“ und „Sectors“ füllen.")
                   : german("Abhilfe: ein anderes Auffüllen als „auf die Zylinder der Felder“ "
                            "wählen, oder im Hauptfenster „Cylinders“, „Heads“ und „Sectors“ "
                            "füllen.");
    case ConvertRefusalKind::NoRecordedGeometry:
        return german("Abhilfe: „aus den Feldern“ als Geometrie der Fußzeile und „nicht "
                      "auffüllen“ oder „auf die Zylinder der Felder“ wählen.");
    case ConvertRefusalKind::PadWouldCut:
        return german("Abhilfe: „nicht auffüllen“ oder „auf ganze Zylinder des Abbilds“ wählen, "
                      "oder im Hauptfenster mehr Zylinder eintragen.");
    case ConvertRefusalKind::PadTooLarge: return german("Abhilfe: „nicht auffüllen“ wählen.");
    case ConvertRefusalKind::VhdTooLarge: return german("Abhilfe: „Rohabbild“ wählen.");
    case ConvertRefusalKind::FooterGeometryInvalid:
        return german("Abhilfe: die andere Geometrie der Fußzeile oder „Rohabbild“ wählen.");
    case ConvertRefusalKind::DynamicTableTooSmall:
        return german("Abhilfe: „VHD mit fester Größe“ wählen.");
    case ConvertRefusalKind::DiskUnreadable:
        return german("Abhilfe: die Basisdatei in den Ordner des Abbilds legen oder ein "
                      "unbeschädigtes Abbild öffnen.");
    case ConvertRefusalKind::ReadFailed:
        return german("Abhilfe: das Abbild von einem lesbaren Datenträger öffnen.");
    }
    return {};
}

QString proposedMendName(const QString &original, const calc::WholeGeometry &geometry)
{
    return withSuffix(original,
                      QStringLiteral("%1-%2-%3")
                          .arg(QFileInfo(original).completeBaseName())
                          .arg(geometry.heads)
                          .arg(geometry.sectors),
                      suffixOf(original));
}

QString proposedConversionName(const QString &original, const ConvertPlan &plan)
{
    QString stem = QFileInfo(original).completeBaseName();
    if (plan.padded() && plan.padGeometry.cylinders != 0)
        stem += QStringLiteral("-%1-%2-%3")
                    .arg(plan.padGeometry.cylinders)
                    .arg(plan.padGeometry.heads)
                    .arg(plan.padGeometry.sectors);
    const bool vhd = plan.request.format != ImageFormat::Raw;
    return withSuffix(original, stem, vhd ? QStringLiteral("vhd") : QStringLiteral("img"));
}

QString mendedSentence(const QString &target, const MendPlan &plan, const CopyResult &result,
                       const QLocale &locale)
{
    const QString changed = plan.changes.size() == 1
                                ? german("dieses Feld geändert hat")
                                : german("diese %1 Felder geändert haben").arg(plan.changes.size());
    QStringList lines{
        german("„%1“ wurde geschrieben: eine Kopie des Abbilds (%2), in der sich %3:")
            .arg(calc::shownPath(target), bytesText(result.fileBytes, locale), changed)};
    for (const PlanRow &row : mendRows(plan, locale))
        lines << rowLine(row);
    lines << planNotes(plan, locale);
    if (const QString after = aftermathText(result.aftermath).trimmed(); !after.isEmpty())
        lines << after;
    return lines.join(QLatin1Char('\n'));
}

QString convertedSentence(const QString &target, const ConvertPlan &plan, const CopyResult &result,
                          const QLocale &locale)
{
    QStringList lines{german("„%1“ wurde als %2 geschrieben (%3 Datei, davon %4 Daten):")
                          .arg(calc::shownPath(target), imageFormatText(plan.request.format),
                               bytesText(result.fileBytes, locale),
                               bytesText(result.dataBytes, locale))};
    for (const PlanRow &row : conversionRows(plan, locale))
        lines << rowLine(row);
    lines << planNotes(plan, locale);
    if (const QString after = aftermathText(result.aftermath).trimmed(); !after.isEmpty())
        lines << after;
    return lines.join(QLatin1Char('\n'));
}

QString copyErrorText(const QString &target, const CopyResult &result, const QLocale &locale)
{
    if (result.error == WriteError::Cancelled)
        return german("Das Schreiben der Kopie „%1“ wurde abgebrochen; es blieb nichts zurück.")
            .arg(target);
    WriteRequest request;
    request.path = target;
    WriteResult written;
    written.error = result.error;
    written.systemError = result.systemError;
    written.fileBytes = result.fileBytes;
    written.aftermath = result.aftermath;
    if (result.error == WriteError::FileSizeLimit)
        written.limitBytes = platform::processFileLimit();
    return writeErrorText(request, written, locale);
}

} // namespace image
