// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/emulators_report.h"

#include "calc/numbers.h"

namespace calc {
namespace {

QString plainVerdict(const EmulatorRow &row, const QLocale &locale);

QString geometryText(const WholeGeometry &geometry)
{
    return QStringLiteral("%1/%2/%3")
        .arg(geometry.cylinders)
        .arg(geometry.heads)
        .arg(geometry.sectors);
}

QString translationText(ChsTranslation translation)
{
    switch (translation) {
    case ChsTranslation::None: return QStringLiteral("none");
    case ChsTranslation::Lba: return QStringLiteral("lba");
    case ChsTranslation::Large: return QStringLiteral("large");
    }
    Q_UNREACHABLE();
}

// "16 Köpfe", "1 Kopf".
QString valueCount(GeometryValue value, std::uint32_t count)
{
    const bool one = count == 1;
    const QString noun = [&] {
        switch (value) {
        case GeometryValue::Cylinders: return QStringLiteral("Zylinder");
        case GeometryValue::Heads: return one ? QStringLiteral("Kopf") : QStringLiteral("Köpfe");
        case GeometryValue::Sectors:
            return one ? QStringLiteral("Sektor je Spur") : QStringLiteral("Sektoren je Spur");
        }
        Q_UNREACHABLE();
    }();
    return QString::number(count) + u' ' + noun;
}

QString bytes(std::uint64_t count, const QLocale &locale)
{
    return wholeNumberToGroupedText(count, locale) + QStringLiteral(" Byte");
}

std::uint64_t difference(const EmulatorVerdict &verdict)
{
    return verdict.imageBytes > verdict.geometryBytes ? verdict.imageBytes - verdict.geometryBytes
                                                      : verdict.geometryBytes - verdict.imageBytes;
}

QString largerOrSmaller(const EmulatorVerdict &verdict)
{
    return verdict.imageBytes > verdict.geometryBytes ? QStringLiteral("größer")
                                                      : QStringLiteral("kleiner");
}

// What the nearest lines tell the BIOS, where they tell it something.
QString biosClause(const EmulatorRow &row)
{
    if (!row.guest)
        return {};
    if (row.guest->logical && row.guest->fieldsShown)
        return QStringLiteral(
            ", und das BIOS sieht über lcyls/lheads/lsecs die gegebene Geometrie");
    const char *option = emulatorFacts(row.emulator).translationOption;
    if (row.guest->translation && *row.guest->translation != ChsTranslation::None && option)
        return QStringLiteral(" mit %1 für das BIOS")
            .arg(QString::fromUtf8(option).remove(u',').replace(
                QStringLiteral("{t}"), translationText(*row.guest->translation)));
    return {};
}

// "a", "a und b", "a, b und c".
QString listed(QStringList items)
{
    const QString last = items.takeLast();
    return items.isEmpty() ? last
                           : items.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

// Every value past the limit, each with its limit.
QString cutsDownSentence(const EmulatorVerdict &v, const QString &name)
{
    QStringList limits;
    QStringList given;
    for (GeometryValue value :
         {GeometryValue::Cylinders, GeometryValue::Heads, GeometryValue::Sectors}) {
        const std::uint32_t seen = valueOf(v.seen, value);
        if (valueOf(v.geometry, value) != seen) {
            limits << valueCount(value, seen);
            given << QString::number(valueOf(v.geometry, value));
        }
    }
    return QStringLiteral("%1 nimmt höchstens %2 und kürzt %3 ohne Meldung darauf: es sieht %4.")
        .arg(name, listed(limits), listed(given), geometryText(v.seen));
}

// Why the nearest geometry holds less than the given one, where it does.
QString boundClause(const EmulatorRow &row)
{
    const EmulatorFacts &facts = emulatorFacts(row.emulator);
    switch (row.nearestBound) {
    case NearestBound::None: return {};
    case NearestBound::CylinderLimit:
        return QStringLiteral("; sie ist kleiner als die gegebene, denn %1 höchstens %2")
            .arg(facts.overLimit == OverLimit::Wraps ? QStringLiteral("sein BIOS meldet")
                                                     : QStringLiteral("es nimmt"),
                 valueCount(GeometryValue::Cylinders, facts.limit ? facts.limit->cylinders : 0));
    case NearestBound::ImageSize:
        return QStringLiteral("; sie ist kleiner als die gegebene, denn es nimmt keine Geometrie, "
                              "die größer ist als das Abbild");
    }
    Q_UNREACHABLE();
}

QString refusesSentence(const EmulatorRow &row, const QString &name)
{
    const EmulatorVerdict &v = row.verdict;
    const QString sentence
        = QStringLiteral("%1 nimmt höchstens %2 und bricht bei %3 mit „%4“ ab; die Zeilen nennen "
                         "stattdessen die nächste Geometrie, die es nimmt: %5%6%7.")
              .arg(name, valueCount(v.value, v.limit), QString::number(v.given),
                   refusalMessage(row.emulator, v.value, v.given),
                   geometryText(row.nearest.value_or(WholeGeometry{})), biosClause(row),
                   boundClause(row));
    if (!v.footer)
        return sentence;
    return sentence
           + QStringLiteral(" Bei mode=vpc nimmt es dann die Geometrie aus dem Fuß des VHD (%1) "
                            "und übergeht cylinders, heads und spt.")
                 .arg(geometryText(*v.footer));
}

QString refusesLargerSentence(const EmulatorRow &row, const QString &name, const QLocale &locale)
{
    const EmulatorVerdict &v = row.verdict;
    return QStringLiteral("%1 bricht mit „%2“ ab, denn die Geometrie ist %3 größer als das Abbild; "
                          "die Zeilen nennen stattdessen die größte, die hineinpasst: %4%5.")
        .arg(name, QString::fromUtf8(emulatorFacts(row.emulator).largerRefusal),
             bytes(difference(v), locale), geometryText(row.nearest.value_or(WholeGeometry{})),
             biosClause(row));
}

QString cutsOrPadsSentence(const EmulatorVerdict &v, const QString &name, const QLocale &locale)
{
    if (v.imageBytes > v.geometryBytes)
        return QStringLiteral("%1 nimmt die Geometrie und schneidet ohne Meldung die letzten %2 "
                              "des Abbilds ab.")
            .arg(name, bytes(difference(v), locale));
    return QStringLiteral("%1 nimmt die Geometrie und füllt das Abbild ohne Meldung um %2 "
                          "Nullen auf.")
        .arg(name, bytes(difference(v), locale));
}

// DOSBox's BIOS: every value past its bits, as it shows it.
QString wrapsSentence(const EmulatorRow &row, const QString &name)
{
    const EmulatorVerdict &v = row.verdict;
    const WholeGeometry shown = dosBoxView(v.geometry, 0).chs;
    return QStringLiteral("%1 nimmt die Geometrie, doch sein BIOS packt Zylinder, Köpfe und "
                          "Sektoren ohne Übersetzung in 10, 8 und 6 Bit und meldet %2 als %3%4; "
                          "die Zeilen nennen stattdessen die nächste Geometrie, die es richtig "
                          "meldet: %5%6.")
        .arg(name, geometryText(v.geometry), geometryText(shown),
             v.geometry.sectors > 63 ? QStringLiteral(" (und liest das Abbild mit %1 Sektoren "
                                                      "je Spur, wie sie kein anderes Werkzeug "
                                                      "anordnet)")
                                           .arg(v.geometry.sectors)
                                     : QString(),
             geometryText(row.nearest.value_or(WholeGeometry{})), boundClause(row));
}

// Why no line shows the guest the fields' geometry.
QString noLineClause(const EmulatorRow &row)
{
    const WholeGeometry &fields = row.verdict.geometry;
    const bool seaBios = emulatorFacts(row.emulator).guestBios == GuestBios::SeaBios;
    QStringList limits;
    if (fields.cylinders > (seaBios ? 1023U : 1024U))
        limits << (seaBios ? QStringLiteral("1023 Zylinder") : QStringLiteral("1024 Zylinder"));
    if (fields.heads > (seaBios ? 255U : 256U)) // SeaBIOS takes lheads up to 255
        limits << (seaBios ? QStringLiteral("255 Köpfe (mehr nimmt SeaBIOS über lheads nicht)")
                           : QStringLiteral("256 Köpfe"));
    if (fields.sectors > 63)
        limits << QStringLiteral("63 Sektoren je Spur");
    if (limits.isEmpty())
        return QStringLiteral(" Die Geometrie der Felder zeigt dem Gast keine Zeile: %1 gibt "
                              "seinem BIOS keine eigene Geometrie.")
            .arg(emulatorTitle(row.emulator));
    return QStringLiteral(" Die Geometrie der Felder zeigt dem Gast keine Zeile: AH=08h meldet "
                          "höchstens %1.")
        .arg(listed(limits));
}

QString guestSentence(const EmulatorRow &row, const QLocale &locale)
{
    const GuestChoice &guest = *row.guest;
    QString text = guestViewText(guest.view, locale);
    if (guest.view.reservedCylinder)
        text += QStringLiteral(" (SeaBIOS behält den letzten Zylinder ein)");
    if (const std::uint64_t out = guest.view.outOfReach())
        text += QStringLiteral("; %1 liegen außerhalb der Reichweite von DOS")
                    .arg(bytes(out * SectorBytes, locale));
    text += u'.';
    if (guest.view.takenAsFloppy)
        return u' ' + text
               + QStringLiteral(" %1 hält eine Datei bis 2.880 KiB für eine Diskette; als "
                                "Festplatte nimmt es erst eine größere.")
                     .arg(emulatorTitle(row.emulator));
    if (guest.fieldsShown && guest.logical)
        text += QStringLiteral(" Das sagen ihm lcyls/lheads/lsecs.");
    else if (guest.view.chs != row.verdict.geometry)
        text += noLineClause(row);
    return u' ' + text;
}

} // namespace

std::array<QString, 3> emulatorColumns()
{
    return {QStringLiteral("Emulator"), QStringLiteral("Zeilen"), QStringLiteral("Urteil")};
}

QString emulatorTitle(Emulator emulator)
{
    const EmulatorFacts &facts = emulatorFacts(emulator);
    QString title = QString::fromUtf8(facts.name) + u' ' + QString::fromUtf8(facts.version);
    if (facts.bus)
        title += QStringLiteral(", ") + QString::fromUtf8(facts.bus).toUpper();
    return title;
}

QString imageFormatName(ImageFileFormat format)
{
    switch (format) {
    case ImageFileFormat::Raw: return QStringLiteral("rohes Abbild");
    case ImageFileFormat::Vhd: return QStringLiteral("VHD");
    case ImageFileFormat::Qcow2: return QStringLiteral("qcow2");
    case ImageFileFormat::Vmdk: return QStringLiteral("VMDK");
    case ImageFileFormat::Vdi: return QStringLiteral("VDI");
    case ImageFileFormat::Vhdx: return QStringLiteral("VHDX");
    case ImageFileFormat::Qed: return QStringLiteral("QED");
    }
    Q_UNREACHABLE();
}

QString geometrySummary(const WholeGeometry &geometry, const QLocale &locale)
{
    return QStringLiteral("Geometrie: %1 = %2")
        .arg(geometryText(geometry), bytes(geometry.sectorCount() * SectorBytes, locale));
}

QString imageSummary(const EmulatorImage &image, const QLocale &locale)
{
    QString text = QStringLiteral("Format: %1").arg(imageFormatName(image.format));
    if (image.diskBytes)
        text += QStringLiteral(", Platte %1").arg(bytes(*image.diskBytes, locale));
    if (image.footerGeometry)
        text
            += QStringLiteral(", Geometrie im VHD-Fuß %1").arg(geometryText(*image.footerGeometry));
    return text + u'.';
}

QString unusableFieldText(const QString &caption)
{
    return QStringLiteral("Für die Zeilen der Emulatoren muss im Feld „%1“ eine ganze Zahl von 1 "
                          "bis 4294967295 stehen.")
        .arg(caption);
}

QString rawAssumed(const QString &reason)
{
    const QString why = reason.isEmpty() ? QStringLiteral("Die Datei gibt es noch nicht.") : reason;
    return why + QStringLiteral(" Die Zeilen gelten für ein rohes Abbild der Geometrie.");
}

QString formatNotNamed(const QString &formatName)
{
    return QStringLiteral("Das Abbild ist als %1 erkannt; dieses Format nennen die Zeilen nicht.")
        .arg(formatName);
}

QString guestViewText(const GuestView &view, const QLocale &locale)
{
    QString text = view.chs.sectorCount()
                       ? QStringLiteral("DOS sieht %1").arg(geometryText(view.chs))
                       : QStringLiteral("DOS sieht keine Platte");
    if (view.lbaSectors)
        return text
               + QStringLiteral(", LBA %1 Sektoren")
                     .arg(wholeNumberToGroupedText(*view.lbaSectors, locale));
    return text + QStringLiteral(", keine LBA-Erweiterungen");
}

QString checkSentence(const GuestCheck &check, const QLocale &locale)
{
    const QString name = emulatorTitle(check.emulator);
    const QString detail = check.detail.isEmpty()
                               ? QString()
                               : QStringLiteral(" („%1“)").arg(check.detail.trimmed());
    switch (check.outcome) {
    case CheckOutcome::AsPromised:
        return QStringLiteral("%1: %2 — wie angekündigt.")
            .arg(name, guestViewText(*check.seen, locale));
    case CheckOutcome::Differs:
        return QStringLiteral("%1: %2 — angekündigt war: %3.")
            .arg(name, guestViewText(*check.seen, locale),
                 check.promised ? guestViewText(*check.promised, locale)
                                : QStringLiteral("nichts"));
    case CheckOutcome::NotInstalled:
        return QStringLiteral("%1 ist hier nicht installiert; nichts geprüft.").arg(name);
    case CheckOutcome::Failed:
        return QStringLiteral("%1 hat den Prüfsektor nicht gestartet%2.").arg(name, detail);
    case CheckOutcome::TimedOut:
        return QStringLiteral("%1 hat in der Frist nicht geantwortet und wurde beendet.").arg(name);
    case CheckOutcome::NotChecked:
        return QStringLiteral("%1: nichts zu prüfen%2.").arg(name, detail);
    }
    Q_UNREACHABLE();
}

QString verdictSentence(const EmulatorRow &row, const QLocale &locale)
{
    QString verdict = plainVerdict(row, locale);
    if (row.guest && row.verdict.kind != VerdictKind::FormatUnreadable)
        verdict += guestSentence(row, locale);
    if (row.verdict.pathUnwritable)
        verdict += QStringLiteral(" Den Pfad liest %1 nicht: seine Anführungszeichen enden am "
                                  "„\"“ darin. Ein Verweis auf das Abbild unter einem Namen ohne "
                                  "„\"“ hilft.")
                       .arg(emulatorTitle(row.emulator));
    if (row.verdict.pathNotText)
        verdict += QStringLiteral(" Den Pfad kann diese Zeile nicht tragen: ein Byte darin ist "
                                  "kein UTF-8, und %1 liest den Namen nur als Text. Ein Verweis "
                                  "auf das Abbild unter einem Namen aus Text hilft.")
                       .arg(emulatorTitle(row.emulator));
    return verdict;
}

namespace {

QString plainVerdict(const EmulatorRow &row, const QLocale &locale)
{
    const EmulatorVerdict &v = row.verdict;
    const QString name = emulatorTitle(row.emulator);
    switch (v.kind) {
    case VerdictKind::Takes:
        return QStringLiteral("%1 nimmt die Geometrie so, wie sie steht.").arg(name);
    case VerdictKind::Refuses: return refusesSentence(row, name);
    case VerdictKind::CutsDown: return cutsDownSentence(v, name);
    case VerdictKind::RefusesLarger: return refusesLargerSentence(row, name, locale);
    case VerdictKind::SizeDiffers:
        return QStringLiteral("%1 nimmt die Geometrie, doch das Abbild ist %2 %3 als sie.")
            .arg(name, bytes(difference(v), locale), largerOrSmaller(v));
    case VerdictKind::SizeDiffersUnknown:
        return QStringLiteral("Das Abbild ist %1 %2 als die Geometrie; was %3 dann macht, sagt "
                              "seine Quelle hier nicht.")
            .arg(bytes(difference(v), locale), largerOrSmaller(v), name);
    case VerdictKind::CutsOrPadsData: return cutsOrPadsSentence(v, name, locale);
    case VerdictKind::Wraps: return wrapsSentence(row, name);
    case VerdictKind::FormatUnreadable:
        return QStringLiteral("%1 liest kein Abbild im Format %2; die Zeilen wandeln es zuerst mit "
                              "„qemu-img convert“ in ein rohes Abbild um. %3")
            .arg(name, imageFormatName(v.format),
                 row.converted ? verdictSentence(*row.converted, locale) : QString());
    case VerdictKind::TakesFooterGeometry:
        return QStringLiteral("%1 nimmt bei mode=vpc die Geometrie aus dem Fuß des VHD%2 und "
                              "übergeht cylinders, heads und spt.")
            .arg(name, v.seen.sectorCount() ? QStringLiteral(" (%1)").arg(geometryText(v.seen))
                                            : QString());
    }
    Q_UNREACHABLE();
}

} // namespace

} // namespace calc
