// SPDX-License-Identifier: GPL-3.0-or-later
#include "evaluation_report.h"

#include "numbers.h"

namespace calc {
namespace {

QString textOrDash(const std::optional<double> &value, const QLocale &locale)
{
    return value ? numberToText(*value, locale) : QStringLiteral("–");
}

// The bytes the evaluation speaks of: the geometry's, else the capacity field's.
std::optional<double> evaluatedBytes(const Evaluation &analysis)
{
    return analysis.geometryBytes ? analysis.geometryBytes : analysis.input.capacityBytes;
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
    QString signedNumber(double value) const
    {
        return value > 0 ? m_locale.positiveSign() + number(value) : number(value);
    }
    QString bytes(double value) const { return number(value) + QStringLiteral(" Byte"); }
    QString binary(double bytes) const
    {
        return QStringLiteral("%1 MiB = %2 GiB")
            .arg(number(bytes / BytesPerMegabyte),
                 number(bytes / BytesPerMegabyte / BytesPerKilobyte));
    }
    QString decimal(double bytes) const
    {
        return QStringLiteral("%1 MB = %2 GB").arg(number(bytes / 1e6), number(bytes / 1e9));
    }
    QString geometry(const Geometry &g) const
    {
        return QStringLiteral("%1/%2/%3")
            .arg(number(g.cylinders), number(g.heads), number(g.sectors));
    }
    QString value(const std::optional<double> &v, const QString &caption) const
    {
        return v ? number(*v) : QStringLiteral("– (im Feld „%1“ steht keine Zahl)").arg(caption);
    }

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
    const QString capacityCaption = in.caption(in.capacityField);
    r.row(QStringLiteral("Kapazität laut Feld „%1“").arg(capacityCaption),
          in.capacityBytes ? r.bytes(*in.capacityBytes) : r.value({}, capacityCaption));
}

void reportSize(Report &r, const Evaluation &a)
{
    const std::optional<double> bytes = evaluatedBytes(a);
    if (!bytes)
        return;
    r.heading(a.geometryBytes ? QStringLiteral("Größe der Geometrie (512 Byte je Sektor)")
                              : QStringLiteral("Größe laut Kapazitätsfeld"));
    r.row(QStringLiteral("Sektoren insgesamt"),
          a.sectorCount ? r.number(*a.sectorCount) + QStringLiteral(" (C × H × S)")
                        : r.number(*bytes / SectorBytes));
    r.row(QStringLiteral("Kapazität"), r.bytes(*bytes));
    r.row(QStringLiteral("binär (1 MiB = 1024 × 1024 Byte)"), r.binary(*bytes));
    r.row(QStringLiteral("dezimal (1 MB = 1 000 000 Byte)"), r.decimal(*bytes));
}

void reportLimits(Report &r, const Evaluation &a)
{
    if (a.limits.empty())
        return;
    r.heading(QStringLiteral("Klassische Grenzen"));
    for (const LimitCheck &check : a.limits) {
        const Limit &limit = check.limit;
        r.row(QString::fromUtf8(limit.name),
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
            value += QStringLiteral(", Abweichung %1 Byte = %2 MiB")
                         .arg(r.signedNumber(*n.differenceBytes),
                              r.signedNumber(*n.differenceBytes / BytesPerMegabyte));
        r.row(name, value);
    }
}

QString translated(const Report &r, const Translation &t)
{
    const double bytes = t.geometry.cylinders * t.geometry.heads * t.geometry.sectors * SectorBytes;
    QString text = QStringLiteral("%1 (C/H/S), %2").arg(r.geometry(t.geometry), r.bytes(bytes));
    if (t.capped)
        text += QStringLiteral(" – auf 1024 Zylinder begrenzt: nicht die ganze Platte");
    return text;
}

void reportTranslations(Report &r, const Evaluation &a)
{
    if (!a.lbaAssist && !a.bitShift)
        return;
    r.heading(QStringLiteral("Was ein BIOS zeigt"));
    r.row(QStringLiteral("LBA-Assist"),
          a.lbaAssist ? translated(r, *a.lbaAssist) : QStringLiteral("–"));
    r.row(QStringLiteral("Bit-Shift (LARGE)"),
          a.bitShift ? translated(r, *a.bitShift)
                     : QStringLiteral("– (nur für ganze Zahlen ab 1 in allen drei Feldern)"));
}

} // namespace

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
    return QStringLiteral("Geometrie %1/%2/%3 (C/H/S), %4 Sektoren, %5 Byte, %6 MB")
        .arg(textOrDash(in.cylinders, locale), textOrDash(in.heads, locale),
             textOrDash(in.sectors, locale), textOrDash(analysis.sectorCount, locale),
             textOrDash(bytes, locale), textOrDash(megabytes, locale));
}

} // namespace calc
