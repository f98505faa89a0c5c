// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/size_geometries_report.h"

#include "calc/numbers.h"

#include <algorithm>
#include <cmath>

namespace calc {
namespace {

class Writer
{
public:
    explicit Writer(const QLocale &locale)
        : m_locale(locale)
    {}

    QString whole(std::uint64_t value) const { return wholeNumberToGroupedText(value, m_locale); }
    QString sectors(std::uint64_t count) const
    {
        return count == 1 ? QStringLiteral("1 Sektor") : whole(count) + QStringLiteral(" Sektoren");
    }
    // count x 512, exactly, also beyond 2^64: in a high part and nine low digits.
    QString bytesOfSectors(std::uint64_t count) const
    {
        constexpr std::uint64_t Billion = 1000000000;
        const std::uint64_t lowBytes = count % Billion * SectorBytes;
        const std::uint64_t highBytes = count / Billion * SectorBytes + lowBytes / Billion;
        if (highBytes == 0)
            return whole(lowBytes) + QStringLiteral(" Byte");
        QString low = QString::number(lowBytes % Billion).rightJustified(9, u'0');
        for (qsizetype at = 6; at > 0; at -= 3)
            low.insert(at, digitGroupSeparator(m_locale));
        return whole(highBytes) + digitGroupSeparator(m_locale) + low + QStringLiteral(" Byte");
    }
    // Digits as bytesText writes them, with the locale's decimal separator.
    QString exactBytes(QString digits) const
    {
        return digits.replace(u'.', m_locale.decimalPoint()) + QStringLiteral(" Byte");
    }
    // "= 504 MiB" or "≈ 40,0 GB": at least three significant digits and
    // every integer digit.
    QString inUnit(double bytes, SizeUnit unit) const
    {
        const double value = bytes / unitBytes(unit);
        const int decimals = value > 0 ? std::max(0, 2 - int(std::floor(std::log10(value)))) : 0;
        QLocale grouping = m_locale;
        grouping.setNumberOptions(digitGroupSeparator(m_locale).isEmpty()
                                      ? QLocale::OmitGroupSeparator
                                      : QLocale::DefaultNumberOptions);
        const QString text = grouping.toString(value, 'f', decimals);
        const bool exact = textToNumber(text, grouping) == value;
        return (exact ? QStringLiteral("= ") : QStringLiteral("≈ ")) + text + QLatin1Char(' ')
               + unitSymbol(unit);
    }
    // Sectors and bytes, and the chosen unit where it is neither.
    QString size(std::uint64_t count, SizeUnit unit) const
    {
        QString text = sectors(count) + QStringLiteral(" = ") + bytesOfSectors(count);
        if (unit != SizeUnit::Sectors && unit != SizeUnit::Bytes)
            text += QLatin1Char(' ') + inUnit(double(count) * SectorBytes, unit);
        return text;
    }

private:
    const QLocale &m_locale;
};

QString geometryText(const WholeGeometry &g)
{
    return QStringLiteral("%1/%2/%3").arg(g.cylinders).arg(g.heads).arg(g.sectors);
}

QString ruleName(Rule rule)
{
    switch (rule) {
    case Rule::Ata:
        return QStringLiteral("ATA-Geometrie (16 Köpfe, 63 Sektoren, höchstens 16383 Zylinder)");
    case Rule::Vhd: return QStringLiteral("VHD nach der Regel des Formats (abgerundet)");
    case Rule::QemuVpc: return QStringLiteral("VHD wie qemu-img create -f vpc (aufgerundet)");
    case Rule::Heads255: return QStringLiteral("255 Köpfe, 63 Sektoren (Partitionierprogramme)");
    case Rule::Heads64: return QStringLiteral("64 Köpfe, 32 Sektoren (Zylinder zu 1 MiB)");
    case Rule::LbaAssist: return QStringLiteral("LBA-Assist (BIOS, höchstens 1024 Zylinder)");
    case Rule::Bios1024x16: return QStringLiteral("Größte Geometrie bis 1024/16/63 (altes BIOS)");
    case Rule::Bios1024x255:
        return QStringLiteral("Größte Geometrie bis 1024/255/63 (BIOS INT 13h)");
    }
    return {};
}

QString shortfallText(const Writer &w, Shortfall shortfall)
{
    switch (shortfall) {
    case Shortfall::None: return {};
    case Shortfall::BelowOneCylinder:
        return QStringLiteral("keine: die Größe füllt keinen ganzen Zylinder");
    case Shortfall::BeyondCylinderCount:
        return QStringLiteral("keine: mehr als %1 Zylinder").arg(w.whole(0xFFFFFFFF));
    case Shortfall::BeyondQemuVpc:
        return QStringLiteral("keine: qemu-img legt VHDs nur bis 2040 GiB an");
    }
    return {};
}

// Why a rule leaves part of the disk out, or writes a marker.
QString noteText(const Suggestion &s)
{
    if (s.result.sizeInFooter)
        return QStringLiteral(
            "; 65535/16/255 ist nur eine Marke: qemu-img schreibt die Größe in den Fuß");
    if (!s.result.capped)
        return {};
    switch (s.rule) {
    case Rule::Ata: return QStringLiteral("; mehr als 16383 Zylinder meldet ATA nicht");
    case Rule::Vhd: return QStringLiteral("; größer als die größte VHD-Geometrie");
    case Rule::LbaAssist:
        return QStringLiteral("; auf 1024 Zylinder begrenzt: nicht die ganze Platte");
    case Rule::QemuVpc:
    case Rule::Heads255:
    case Rule::Heads64:
    case Rule::Bios1024x16:
    case Rule::Bios1024x255: return QStringLiteral("; die Platte ist größer als die Grenze");
    }
    return {};
}

QString differenceText(const Writer &w, const Suggestion &s)
{
    QString text;
    if (s.unusedSectors > 0)
        text = w.sectors(s.unusedSectors) + QStringLiteral(" = ")
               + w.bytesOfSectors(s.unusedSectors) + QStringLiteral(" ungenutzt");
    else if (s.addedSectors > 0)
        text = w.sectors(s.addedSectors) + QStringLiteral(" = ") + w.bytesOfSectors(s.addedSectors)
               + QStringLiteral(" hinzugefügt");
    else
        text = QStringLiteral("keiner: genau die ganzen Sektoren der Größe");
    return text + noteText(s);
}

QString limitsText(const Suggestion &s)
{
    if (s.crossedLimits.empty())
        return QStringLiteral("innerhalb aller");
    QStringList figures;
    for (const char *limit : s.crossedLimits)
        figures << QString::fromUtf8(limit);
    return QStringLiteral("überschreitet ") + figures.join(QStringLiteral(", "));
}

} // namespace

QString unitSymbol(SizeUnit unit)
{
    switch (unit) {
    case SizeUnit::Sectors: return QStringLiteral("Sektoren");
    case SizeUnit::Bytes: return QStringLiteral("Byte");
    case SizeUnit::Kilobytes: return QStringLiteral("KB");
    case SizeUnit::Megabytes: return QStringLiteral("MB");
    case SizeUnit::Gigabytes: return QStringLiteral("GB");
    case SizeUnit::Terabytes: return QStringLiteral("TB");
    case SizeUnit::Kibibytes: return QStringLiteral("KiB");
    case SizeUnit::Mebibytes: return QStringLiteral("MiB");
    case SizeUnit::Gibibytes: return QStringLiteral("GiB");
    case SizeUnit::Tebibytes: return QStringLiteral("TiB");
    }
    return {};
}

std::array<QString, 5> suggestionColumns()
{
    return {QStringLiteral("Regel"), QStringLiteral("C/H/S"), QStringLiteral("Kapazität"),
            QStringLiteral("Unterschied zur Größe"), QStringLiteral("Klassische Grenzen")};
}

QString sizeSummary(const DiskSize &size, SizeUnit unit, const QLocale &locale)
{
    const Writer w(locale);
    QString text = QStringLiteral("Größe: ") + w.size(size.sectors, unit);
    if (size.hasLeftover())
        text += QStringLiteral(". Dahinter bleiben %1 übrig, kein ganzer Sektor: die Regeln "
                               "rechnen mit den ganzen Sektoren, qemu-img rundet auf einen "
                               "Sektor mehr auf.")
                    .arg(w.exactBytes(leftoverText(size)));
    return text;
}

QString problemText(SizeProblem problem)
{
    switch (problem) {
    case SizeProblem::Empty: return QStringLiteral("Bitte eine Größe eingeben.");
    case SizeProblem::NotANumber: return QStringLiteral("Die Größe ist keine Zahl.");
    case SizeProblem::NotPositive: return QStringLiteral("Die Größe muss größer als 0 sein.");
    case SizeProblem::FractionalSectors:
        return QStringLiteral("Eine Zahl von Sektoren muss ganz sein.");
    case SizeProblem::BelowOneSector:
        return QStringLiteral("Die Größe ist kleiner als ein Sektor (512 Byte).");
    case SizeProblem::BeyondDouble:
        return QStringLiteral("Die Größe ist zu groß, um damit zu rechnen.");
    case SizeProblem::BeyondSectorCount:
        return QStringLiteral("Die Größe übersteigt 2^64 − 1 Sektoren, das Höchste, was "
                              "eine 64-Bit-Sektornummer zählt.");
    case SizeProblem::TooManyDigits:
        return QStringLiteral("Die Größe hat mehr Stellen, als sich genau rechnen lässt.");
    case SizeProblem::NoUnit:
        return QStringLiteral("Welche Einheit hat die Zahl? Bitte dazuschreiben („40 GB“, "
                              "„78165360 Sektoren“, „LBA 78165360“) oder unter „Einheit“ wählen.");
    }
    return {};
}

std::vector<SuggestionText> suggestionTexts(const std::vector<Suggestion> &suggestions,
                                            SizeUnit unit, const QLocale &locale)
{
    const Writer w(locale);
    std::vector<SuggestionText> rows;
    for (const Suggestion &s : suggestions) {
        if (!s.result.geometry) {
            rows.push_back({ruleName(s.rule), QStringLiteral("–"),
                            shortfallText(w, s.result.shortfall), QStringLiteral("–"),
                            QStringLiteral("–")});
            continue;
        }
        rows.push_back({ruleName(s.rule), geometryText(*s.result.geometry),
                        w.size(s.result.capacitySectors, unit), differenceText(w, s),
                        limitsText(s)});
    }
    return rows;
}

} // namespace calc
