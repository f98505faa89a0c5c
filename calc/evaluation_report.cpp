// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/evaluation_report.h"

#include "calc/numbers.h"

namespace calc {
namespace {

const QString OutOfRange = QStringLiteral("außerhalb des Zahlenbereichs dieses Programms");

QString textOrDash(const std::optional<double> &value, const QLocale &locale)
{
    return value ? numberToText(*value, locale) : QStringLiteral("–");
}

// The bytes the evaluation speaks of: the geometry's, else the capacity field's.
std::optional<double> evaluatedBytes(const Evaluation &analysis)
{
    return analysis.sizeSource == SizeSource::Geometry ? analysis.geometryBytes
                                                       : analysis.input.capacityBytes;
}

// Why what the fields hold is no disk, in one sentence.
QString notADisk(SizeSource source)
{
    return source == SizeSource::Geometry
               ? QStringLiteral("Keine Platte: Zylinder, Köpfe und Sektoren je Spur müssen "
                                "größer als 0 sein.")
               : QStringLiteral("Keine Platte: Die Kapazität muss größer als 0 sein.");
}

class Report
{
public:
    explicit Report(const QLocale &locale)
        : m_locale(locale)
    {}

    void heading(const QString &title) { m_rows.push_back({title, {}, true}); }
    void row(const QString &label, const QString &value) { m_rows.push_back({label, value}); }

    QString number(double value) const { return numberToGroupedText(value, m_locale); }
    QString sign(double value) const { return value > 0 ? m_locale.positiveSign() : QString(); }
    QString signedNumber(double value) const { return sign(value) + number(value); }
    // A figure in another unit: rounded for reading, and saying so.
    QString converted(double value, bool withSign = false) const
    {
        const double rounded = roundedForReading(value);
        return (rounded == value ? QString() : QStringLiteral("≈ "))
               + (withSign ? signedNumber(rounded) : number(rounded));
    }
    QString bytes(double value) const { return number(value) + QStringLiteral(" Byte"); }
    QString binary(double bytes) const
    {
        return QStringLiteral("%1 MiB, %2 GiB")
            .arg(converted(bytes / BytesPerMegabyte), converted(bytes / BytesPerGigabyte));
    }
    QString decimal(double bytes) const
    {
        return QStringLiteral("%1 MB, %2 GB").arg(converted(bytes / 1e6), converted(bytes / 1e9));
    }
    // C/H/S as a BIOS or a drive writes it: never grouped.
    QString geometry(const WholeGeometry &g) const
    {
        return QStringLiteral("%1/%2/%3").arg(g.cylinders).arg(g.heads).arg(g.sectors);
    }
    QString value(const std::optional<double> &v, const QString &caption) const
    {
        return v ? number(*v) : QStringLiteral("– (im Feld „%1“ steht keine Zahl)").arg(caption);
    }
    const QLocale &locale() const { return m_locale; }

    std::vector<ReportRow> rows() const { return m_rows; }

private:
    const QLocale &m_locale;
    std::vector<ReportRow> m_rows;
};

void reportFields(Report &r, const EvaluationInput &in)
{
    r.heading(QStringLiteral("Werte in den Feldern"));
    r.row(QStringLiteral("Zylinder"), r.value(in.cylinders, in.caption(Field::E_Cyl)));
    r.row(QStringLiteral("Köpfe"), r.value(in.heads, in.caption(Field::E_Hea)));
    r.row(QStringLiteral("Sektoren je Spur"), r.value(in.sectors, in.caption(Field::E_Sec)));
    const QString caption = in.caption(in.capacityField);
    QString capacity = in.capacityBytes ? r.bytes(*in.capacityBytes) : r.value({}, caption);
    if (in.capacityBeyondRange())
        capacity = QStringLiteral("– (die Zahl im Feld „%1“ liegt, in Byte gerechnet, %2)")
                       .arg(caption, OutOfRange);
    r.row(QStringLiteral("Kapazität laut Feld „%1“").arg(caption), capacity);
}

// The geometry's bytes against the capacity field's, with the sign of geometry - field.
void reportCapacityCheck(Report &r, const Evaluation &a)
{
    const EvaluationInput &in = a.input;
    if (!a.geometryBytes || !in.capacityBytes)
        return;
    const QString label
        = QStringLiteral("Vergleich mit dem Feld „%1“").arg(in.caption(in.capacityField));
    if (!a.capacityDifference) {
        r.row(label, QStringLiteral("– (der Unterschied liegt %1)").arg(OutOfRange));
        return;
    }
    const double difference = *a.capacityDifference;
    const QString verdict
        = difference > 0   ? QStringLiteral("die Geometrie ist größer als die Kapazität im Feld")
          : difference < 0 ? QStringLiteral("die Geometrie ist kleiner als die Kapazität im Feld")
                           : QStringLiteral("die Geometrie ergibt genau die Kapazität im Feld");
    r.row(label, QStringLiteral("%1 Byte: %2").arg(r.signedNumber(difference), verdict));
}

void reportSize(Report &r, const Evaluation &a)
{
    const bool ofGeometry = a.sizeSource == SizeSource::Geometry;
    if (a.sizeSource == SizeSource::None)
        return;
    r.heading(ofGeometry ? QStringLiteral("Größe der Geometrie (512 Byte je Sektor)")
                         : QStringLiteral("Größe laut Kapazitätsfeld"));
    const std::optional<double> bytes = evaluatedBytes(a);
    if (ofGeometry) {
        r.row(QStringLiteral("Sektoren insgesamt"),
              a.sectorCount ? r.number(*a.sectorCount) + QStringLiteral(" (C × H × S)")
                            : QStringLiteral("– (C × H × S liegt %1)").arg(OutOfRange));
    } else if (bytes) {
        r.row(QStringLiteral("Sektoren insgesamt"), r.number(*bytes / SectorBytes));
    }
    if (!bytes) {
        r.row(QStringLiteral("Kapazität"),
              ofGeometry ? QStringLiteral("– (C × H × S × 512 Byte liegt %1)").arg(OutOfRange)
                         : QStringLiteral("– (liegt, in Byte gerechnet, %1)").arg(OutOfRange));
        return;
    }
    r.row(QStringLiteral("Kapazität"), r.bytes(*bytes));
    r.row(QStringLiteral("binär (1 MiB = 1024 × 1024 Byte)"), r.binary(*bytes));
    r.row(QStringLiteral("dezimal (1 MB = 10⁶ Byte)"), r.decimal(*bytes));
    reportCapacityCheck(r, a);
}

void reportLimits(Report &r, const Evaluation &a)
{
    if (a.sizeSource == SizeSource::None)
        return;
    r.heading(QStringLiteral("Klassische Grenzen"));
    if (a.notADisk)
        r.row(QStringLiteral("nicht geprüft"), notADisk(a.sizeSource));
    for (const LimitCheck &check : a.limits) {
        const Limit &limit = check.limit;
        r.row(limitName(limit, r.locale()),
              QStringLiteral("%1 – %2: %3 Sektoren, %4")
                  .arg(check.within ? QStringLiteral("innerhalb") : QStringLiteral("überschritten"),
                       QString::fromUtf8(limit.figures), r.number(limit.sectors),
                       r.bytes(limit.sectors * SectorBytes)));
    }
}

void reportNeighbours(Report &r, const Evaluation &a)
{
    if (a.neighbours.empty())
        return;
    r.heading(QStringLiteral("Ganzzahlige Nachbarn"));
    for (const Neighbour &n : a.neighbours) {
        const QString name = n.quantity == 'C'   ? QStringLiteral("Zylinder")
                             : n.quantity == 'H' ? QStringLiteral("Köpfe")
                                                 : QStringLiteral("Sektoren je Spur");
        QString value = QStringLiteral("%1 (statt %2): %3")
                            .arg(r.number(n.whole), r.number(n.fractional), r.bytes(n.bytes));
        if (n.differenceBytes)
            value += QStringLiteral(", Abweichung %1 Byte (%2 MiB)")
                         .arg(r.signedNumber(*n.differenceBytes),
                              r.converted(*n.differenceBytes / BytesPerMegabyte, true));
        r.row(name, value);
    }
}

QString translated(const Report &r, const Translation &t)
{
    QString text
        = QStringLiteral("%1 (C/H/S), %2")
              .arg(r.geometry(t.geometry), r.bytes(double(t.geometry.sectorCount()) * SectorBytes));
    if (t.lostSectors > 0) {
        text += QStringLiteral(" – %1nicht erreichbar: %2")
                    .arg(t.capped ? QStringLiteral("auf %1 Zylinder begrenzt, ")
                                        .arg(BiosChsLimit.cylinders)
                                  : QString(),
                         r.bytes(t.lostSectors * SectorBytes));
    }
    return text;
}

// Why a translation shows nothing, in one sentence.
QString noView(const Report &r, NoView reason, SizeSource source)
{
    switch (reason) {
    case NoView::NotPositive: return notADisk(source);
    case NoView::BeyondRange:
        return QStringLiteral("Keine Ansicht: Die Größe liegt, in Byte gerechnet, %1.")
            .arg(OutOfRange);
    case NoView::BelowOneCylinder:
        return QStringLiteral("Keine Ansicht: Die Platte füllt keinen ganzen übersetzten "
                              "Zylinder (16 × 63 = %1 Sektoren).")
            .arg(r.number(16.0 * BiosChsLimit.sectors));
    case NoView::NotWhole:
        return QStringLiteral("Keine Ansicht: Bit-Shift übersetzt nur eine Geometrie aus ganzen "
                              "Zahlen in allen drei Feldern.");
    case NoView::NotAtaGeometry:
        return QStringLiteral("Keine Ansicht: Bit-Shift gilt nur für eine ATA-Geometrie bis "
                              "%1 (C/H/S).")
            .arg(r.geometry(AtaGeometryLimit));
    }
    return {};
}

QString biosView(const Report &r, const BiosView &view, SizeSource source)
{
    if (const auto *t = std::get_if<Translation>(&view))
        return translated(r, *t);
    return noView(r, std::get<NoView>(view), source);
}

void reportTranslations(Report &r, const Evaluation &a)
{
    if (!a.lbaAssist || !a.bitShift)
        return;
    r.heading(QStringLiteral("Was ein BIOS zeigt"));
    r.row(QStringLiteral("LBA-Assist"), biosView(r, *a.lbaAssist, a.sizeSource));
    r.row(QStringLiteral("Bit-Shift (LARGE)"), biosView(r, *a.bitShift, a.sizeSource));
}

} // namespace

QString limitName(const Limit &limit, const QLocale &locale)
{
    return QStringLiteral("%1 (%2 %3)")
        .arg(QString::fromUtf8(limit.name), numberToGroupedText(limit.nameSize, locale),
             QString::fromUtf8(limit.nameUnit));
}

std::vector<ReportRow> report(const Evaluation &analysis, const QLocale &locale)
{
    Report r(locale);
    reportFields(r, analysis.input);
    reportSize(r, analysis);
    reportLimits(r, analysis);
    reportNeighbours(r, analysis);
    reportTranslations(r, analysis);
    return r.rows();
}

QString summaryLine(const Evaluation &analysis, const QLocale &locale)
{
    const EvaluationInput &in = analysis.input;
    const std::optional<double> bytes = evaluatedBytes(analysis);
    std::optional<double> megabytes;
    if (bytes)
        megabytes = *bytes / BytesPerMegabyte;
    return QStringLiteral("Geometrie %1/%2/%3 (C/H/S), %4 Sektoren, %5 Byte, %6 MiB")
        .arg(textOrDash(in.cylinders, locale), textOrDash(in.heads, locale),
             textOrDash(in.sectors, locale), textOrDash(analysis.sectorCount, locale),
             textOrDash(bytes, locale), textOrDash(megabytes, locale));
}

} // namespace calc
