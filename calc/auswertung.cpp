// SPDX-License-Identifier: GPL-3.0-or-later
#include "auswertung.h"

#include "disk.h"
#include "numbers.h"

#include <algorithm>
#include <cmath>

namespace calc {
namespace {

constexpr double MaxBiosCylinders = 1024;
constexpr double BiosSectors = 63;

bool isWhole(double value)
{
    return std::floor(value) == value;
}

std::optional<double> finite(double value)
{
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> read(const CalculatorView &view, Field field)
{
    return textToNumber(view.fieldText(field));
}

// Whole numbers below and above value (never below 1), each with the bytes it
// gives times the other two geometry values.
void addNeighbours(std::vector<Neighbour> &into, char quantity, std::optional<double> value,
                   std::optional<double> other1, std::optional<double> other2,
                   std::optional<double> capacity)
{
    if (!value || !other1 || !other2 || isWhole(*value))
        return;
    const double below = std::max(1.0, std::floor(*value));
    const double above = std::max(1.0, std::ceil(*value));
    for (double whole : {below, above}) {
        if (!into.empty() && into.back().quantity == quantity && into.back().whole == whole)
            continue;
        const auto bytes = finite(whole * *other1 * *other2 * SectorBytes);
        if (!bytes)
            continue;
        std::optional<double> difference;
        if (capacity)
            difference = finite(*bytes - *capacity);
        into.push_back({quantity, *value, whole, *bytes, difference});
    }
}

QString textOrDash(const std::optional<double> &value, const QLocale &locale)
{
    return value ? numberToText(*value, locale) : QStringLiteral("–");
}

} // namespace

AnalysisInput readAnalysisInput(const CalculatorView &view)
{
    AnalysisInput input;
    input.cylinders = read(view, Field::E_Cyl);
    input.heads = read(view, Field::E_Hea);
    input.sectors = read(view, Field::E_Sec);
    if (view.isSelected(Option::O_B)) {
        input.capacityField = Field::E_Cap;
        input.capacityBytes = read(view, Field::E_Cap);
    } else {
        input.capacityField = Field::E_Cap_mb;
        if (const auto megabytes = read(view, Field::E_Cap_mb))
            input.capacityBytes = finite(*megabytes * BytesPerMegabyte);
    }
    return input;
}

const std::vector<Limit> &classicLimits()
{
    static const std::vector<Limit> limits{
        {"BIOS und ATA zusammen (504 MiB)", "1024/16/63", 1024.0 * 16 * 63},
        {"BIOS mit 4095 Zylindern (2,1 GB)", "4095/16/63", 4095.0 * 16 * 63},
        {"BIOS-Schnittstelle INT 13h (8,4 GB)", "1024/255/63", 1024.0 * 255 * 63},
        {"ATA-Geometrie (8,4 GB)", "16383/16/63", 16383.0 * 16 * 63},
        {"BIOS mit 65535 Zylindern (33,8 GB)", "65535/16/63", 65535.0 * 16 * 63},
        {"28-Bit-LBA (137 GB)", "2^28 Sektoren", 268435456.0},
        {"MBR-Partitionstabelle (2 TiB)", "2^32 Sektoren", 4294967296.0},
    };
    return limits;
}

Translation lbaAssist(double sectorCount)
{
    const double total = std::floor(sectorCount);
    double heads = 255;
    for (double candidate : {16.0, 32.0, 64.0, 128.0}) {
        if (total <= MaxBiosCylinders * candidate * BiosSectors) {
            heads = candidate;
            break;
        }
    }
    const double cylinders = std::floor(total / (heads * BiosSectors));
    const bool capped = cylinders > MaxBiosCylinders;
    return {{capped ? MaxBiosCylinders : cylinders, heads, BiosSectors}, capped};
}

Translation bitShift(const Geometry &geometry)
{
    double cylinders = geometry.cylinders;
    double heads = geometry.heads;
    while (cylinders > MaxBiosCylinders && heads <= 127) {
        cylinders = std::floor(cylinders / 2);
        heads *= 2;
    }
    const bool capped = cylinders > MaxBiosCylinders;
    return {{capped ? MaxBiosCylinders : cylinders, heads, geometry.sectors}, capped};
}

Analysis analyse(const AnalysisInput &input)
{
    Analysis analysis;
    analysis.input = input;
    const std::optional<double> &c = input.cylinders;
    const std::optional<double> &h = input.heads;
    const std::optional<double> &s = input.sectors;
    const std::optional<double> &capacity = input.capacityBytes;
    if (c && h && s) {
        analysis.sectorCount = finite(*c * *h * *s);
        if (analysis.sectorCount)
            analysis.geometryBytes = finite(*analysis.sectorCount * SectorBytes);
    }

    std::optional<double> sectors = analysis.sectorCount;
    if (!sectors && capacity)
        sectors = *capacity / SectorBytes;
    if (sectors) {
        for (const Limit &limit : classicLimits())
            analysis.limits.push_back({limit, *sectors <= limit.sectors});
        if (*sectors >= 1)
            analysis.lbaAssist = lbaAssist(*sectors);
    }

    addNeighbours(analysis.neighbours, 'C', c, h, s, capacity);
    addNeighbours(analysis.neighbours, 'H', h, c, s, capacity);
    addNeighbours(analysis.neighbours, 'S', s, c, h, capacity);

    if (c && h && s && isWhole(*c) && isWhole(*h) && isWhole(*s) && *c >= 1 && *h >= 1 && *s >= 1)
        analysis.bitShift = bitShift({*c, *h, *s});
    return analysis;
}

namespace {

// The bytes the evaluation speaks of: the geometry's, else the capacity field's.
std::optional<double> evaluatedBytes(const Analysis &analysis)
{
    return analysis.geometryBytes ? analysis.geometryBytes : analysis.input.capacityBytes;
}

const char *fieldCaption(Field field)
{
    switch (field) {
    case Field::E_Cyl: return "Cylinders";
    case Field::E_Hea: return "Heads";
    case Field::E_Sec: return "Sectors";
    case Field::E_Cap: return "Capacity (Bytes)";
    case Field::E_Cap_mb: return "Capacity (MB)";
    }
    return "";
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
    QString value(const std::optional<double> &v, Field field) const
    {
        return v ? number(*v)
                 : QStringLiteral("– (im Feld „%1“ steht keine Zahl)")
                       .arg(QString::fromUtf8(fieldCaption(field)));
    }

    std::vector<ReportRow> rows() const { return m_rows; }

private:
    const QLocale &m_locale;
    std::vector<ReportRow> m_rows;
};

void reportFields(Report &r, const AnalysisInput &in)
{
    r.heading(QStringLiteral("Werte in den Feldern"));
    r.row(QStringLiteral("Zylinder"), r.value(in.cylinders, Field::E_Cyl));
    r.row(QStringLiteral("Köpfe"), r.value(in.heads, Field::E_Hea));
    r.row(QStringLiteral("Sektoren je Spur"), r.value(in.sectors, Field::E_Sec));
    r.row(QStringLiteral("Kapazität laut Feld „%1“")
              .arg(QString::fromUtf8(fieldCaption(in.capacityField))),
          in.capacityBytes ? r.bytes(*in.capacityBytes) : r.value({}, in.capacityField));
}

void reportSize(Report &r, const Analysis &a)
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

void reportLimits(Report &r, const Analysis &a)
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

void reportNeighbours(Report &r, const Analysis &a)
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

void reportTranslations(Report &r, const Analysis &a)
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

std::vector<ReportRow> report(const Analysis &analysis, const QLocale &locale)
{
    Report r(locale);
    reportFields(r, analysis.input);
    reportSize(r, analysis);
    reportLimits(r, analysis);
    reportNeighbours(r, analysis);
    reportTranslations(r, analysis);
    return r.rows();
}

QString summaryLine(const Analysis &analysis, const QLocale &locale)
{
    const AnalysisInput &in = analysis.input;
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
