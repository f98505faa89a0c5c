// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/size_geometries.h"

#include "calc/evaluation.h"
#include "calc/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

namespace calc {
namespace {

constexpr std::uint64_t MaxCylinders = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t QemuVpcMaxSectors = VhdLargestBytes / SectorBytes;
__extension__ using Wide = unsigned __int128; // any size in bytes, scaled by 10^16

QString digitsOf(Wide value)
{
    QString digits;
    do {
        digits.prepend(QLatin1Char(char('0' + int(value % 10))));
        value /= 10;
    } while (value != 0);
    return digits;
}

bool checkedMultiply(Wide &value, Wide factor)
{
    return !__builtin_mul_overflow(value, factor, &value);
}
constexpr WholeGeometry AtaShape{16383, 16, 63};

RuleGeometry none(Shortfall why)
{
    RuleGeometry result;
    result.shortfall = why;
    return result;
}

RuleGeometry whole(const WholeGeometry &geometry, bool capped = false)
{
    if (geometry.cylinders == 0)
        return none(Shortfall::BelowOneCylinder);
    return {geometry, Shortfall::None, geometry.sectorCount(), capped, false};
}

RuleGeometry shapeWithin(std::uint64_t sectors, std::uint32_t heads, std::uint32_t perTrack,
                         std::uint64_t maxCylinders)
{
    const std::uint64_t cylinders = sectors / (std::uint64_t(heads) * perTrack);
    if (cylinders > MaxCylinders && maxCylinders > MaxCylinders)
        return none(Shortfall::BeyondCylinderCount);
    const bool capped = cylinders > maxCylinders;
    return whole({std::uint32_t(std::min(cylinders, maxCylinders)), heads, perTrack}, capped);
}

// The sectors of the VHD rule's largest geometry, 65535/16/255.
std::uint64_t vhdMaxSectors()
{
    return VhdLargestRuleGeometry.sectorCount();
}

// The byte size rounded up to whole sectors, as qemu-img counts it.
std::uint64_t sectorsRoundedUp(const DiskSize &size)
{
    return size.sectors + (size.hasLeftover() ? 1 : 0);
}

} // namespace

double unitBytes(SizeUnit unit)
{
    return double(unitByteCount(unit));
}

namespace {

// A decimal read exactly: digits / 10^scale.
struct Decimal
{
    Wide digits = 0;
    int scale = 0;
};

constexpr int MaxLeftoverScale = 16; // 512 x 10^16 still fits in 64 bits
constexpr int MaxExponent = 40;

Wide powerOfTen(int exponent)
{
    Wide power = 1;
    while (exponent-- > 0)
        power *= 10;
    return power;
}

bool appendDigit(Decimal &d, int digit)
{
    constexpr Wide Most = ~Wide(0);
    if (d.digits > (Most - Wide(digit)) / 10)
        return false;
    d.digits = d.digits * 10 + Wide(digit);
    return true;
}

// The exponent after the locale's exponent sign; nullopt past MaxExponent.
std::optional<int> exponentOf(QStringView text, const QLocale &locale, bool &negative)
{
    negative = text.startsWith(locale.negativeSign()) || text.startsWith(u'-');
    if (negative || text.startsWith(locale.positiveSign()) || text.startsWith(u'+'))
        text = text.sliced(1);
    int exponent = 0;
    for (QChar c : text) {
        if (!c.isDigit() || (exponent = exponent * 10 + c.digitValue()) > MaxExponent)
            return std::nullopt;
    }
    return negative ? -exponent : exponent;
}

// A number more digits than Wide holds: too large where the digits were
// whole, too fine where they were a fraction.
SizeProblem tooMany(bool fraction)
{
    return fraction ? SizeProblem::TooManyDigits : SizeProblem::BeyondSectorCount;
}

// The digits of a positive number textToNumber took, exactly.
std::variant<Decimal, SizeProblem> exactDecimal(QStringView text, const QLocale &locale)
{
    if (text.startsWith(locale.positiveSign()) || text.startsWith(u'+'))
        text = text.sliced(1);
    const QString group = locale.groupSeparator();
    const QString point = locale.decimalPoint();
    Decimal d;
    bool fraction = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c.isDigit()) {
            if (!appendDigit(d, c.digitValue()))
                return tooMany(fraction);
            d.scale += fraction ? 1 : 0;
        } else if (text.sliced(at).startsWith(point)) {
            fraction = true;
            at += point.size() - 1;
        } else if (text.sliced(at).startsWith(group)) {
            at += group.size() - 1;
        } else {
            bool negative = false;
            const std::optional<int> exponent = exponentOf(text.sliced(at + 1), locale, negative);
            if (!exponent)
                return tooMany(negative);
            d.scale -= *exponent;
            break;
        }
    }
    for (; d.scale < 0; ++d.scale) {
        if (!appendDigit(d, 0))
            return SizeProblem::BeyondSectorCount;
    }
    return d;
}

QString decimalText(Wide units, int scale)
{
    const Wide power = powerOfTen(scale);
    QString text = digitsOf(units / power);
    if (scale > 0)
        text += QLatin1Char('.') + digitsOf(units % power).rightJustified(scale, u'0');
    return text;
}

// value x 10^-scale bytes, as whole sectors and what is left over.
SizeReading sizeFromDecimal(Decimal bytes)
{
    if (bytes.digits == 0)
        return {std::nullopt, SizeProblem::NotPositive};
    while (bytes.scale > 0 && bytes.digits % 10 == 0) {
        bytes.digits /= 10;
        --bytes.scale;
    }
    if (bytes.scale > MaxLeftoverScale)
        return {std::nullopt, SizeProblem::TooManyDigits};
    const Wide sectorUnits = Wide(SectorBytes) * powerOfTen(bytes.scale);
    const Wide sectors = bytes.digits / sectorUnits;
    if (sectors > std::numeric_limits<std::uint64_t>::max())
        return {std::nullopt, SizeProblem::BeyondSectorCount};
    if (sectors < 1)
        return {std::nullopt, SizeProblem::BelowOneSector};
    return {
        DiskSize{std::uint64_t(sectors), std::uint64_t(bytes.digits % sectorUnits), bytes.scale},
        SizeProblem::Empty};
}

} // namespace

std::uint64_t unitByteCount(SizeUnit unit)
{
    switch (unit) {
    case SizeUnit::Sectors: return SectorBytes;
    case SizeUnit::Bytes: return 1;
    case SizeUnit::Kilobytes: return 1000;
    case SizeUnit::Megabytes: return 1000000;
    case SizeUnit::Gigabytes: return 1000000000;
    case SizeUnit::Terabytes: return 1000000000000;
    case SizeUnit::Kibibytes: return std::uint64_t(1) << 10;
    case SizeUnit::Mebibytes: return std::uint64_t(1) << 20;
    case SizeUnit::Gibibytes: return std::uint64_t(1) << 30;
    case SizeUnit::Tebibytes: return std::uint64_t(1) << 40;
    }
    return 1;
}

double DiskSize::approximateBytes() const
{
    return double(sectors) * SectorBytes
           + double(leftoverUnits) / double(powerOfTen(leftoverScale));
}

QString bytesText(const DiskSize &size)
{
    const Wide units
        = Wide(size.sectors) * SectorBytes * powerOfTen(size.leftoverScale) + size.leftoverUnits;
    return decimalText(units, size.leftoverScale);
}

QString leftoverText(const DiskSize &size)
{
    return decimalText(size.leftoverUnits, size.leftoverScale);
}

SizeReading sizeFromBytes(double bytes)
{
    if (!std::isfinite(bytes))
        return {std::nullopt, SizeProblem::BeyondDouble};
    if (!(bytes > 0))
        return {std::nullopt, SizeProblem::NotPositive};
    std::array<char, 400> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), bytes,
                                   std::chars_format::fixed)
                         .ptr;
    const auto decimal
        = exactDecimal(QString::fromLatin1(digits.data(), end - digits.data()), QLocale::c());
    if (const auto *problem = std::get_if<SizeProblem>(&decimal))
        return {std::nullopt, *problem};
    return sizeFromDecimal(std::get<Decimal>(decimal));
}

namespace {

// The number alone, in the given unit.
SizeReading readNumber(const QString &text, SizeUnit unit, const QLocale &locale)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty())
        return {std::nullopt, SizeProblem::Empty};
    const std::optional<double> value = textToNumber(text, locale);
    if (!value) {
        bool ok = false;
        const double overflowed = locale.toDouble(trimmed, &ok);
        // QLocale gives an infinity, and no success, for a number out of range.
        const bool beyond = !ok && std::isinf(overflowed);
        return {std::nullopt, beyond ? SizeProblem::BeyondDouble : SizeProblem::NotANumber};
    }
    if (!(*value > 0))
        return {std::nullopt, SizeProblem::NotPositive};
    auto read = exactDecimal(trimmed, locale);
    if (const auto *problem = std::get_if<SizeProblem>(&read))
        return {std::nullopt, *problem};
    Decimal decimal = std::get<Decimal>(read);
    if (unit == SizeUnit::Sectors && decimal.digits % powerOfTen(decimal.scale) != 0)
        return {std::nullopt, SizeProblem::FractionalSectors};
    if (!checkedMultiply(decimal.digits, Wide(unitByteCount(unit))))
        return {std::nullopt, SizeProblem::BeyondSectorCount};
    return sizeFromDecimal(decimal);
}

} // namespace

std::optional<SizeUnit> unitNamed(QStringView text)
{
    struct Name
    {
        const char16_t *text;
        SizeUnit unit;
    };
    static constexpr std::array<Name, 21> Names{{
        {u"b", SizeUnit::Bytes},        {u"byte", SizeUnit::Bytes},
        {u"bytes", SizeUnit::Bytes},    {u"s", SizeUnit::Sectors},
        {u"sektor", SizeUnit::Sectors}, {u"sektoren", SizeUnit::Sectors},
        {u"sector", SizeUnit::Sectors}, {u"sectors", SizeUnit::Sectors},
        {u"lba", SizeUnit::Sectors},    {u"kb", SizeUnit::Kilobytes},
        {u"mb", SizeUnit::Megabytes},   {u"gb", SizeUnit::Gigabytes},
        {u"tb", SizeUnit::Terabytes},   {u"kib", SizeUnit::Kibibytes},
        {u"mib", SizeUnit::Mebibytes},  {u"gib", SizeUnit::Gibibytes},
        {u"tib", SizeUnit::Tebibytes},  {u"k", SizeUnit::Kibibytes},
        {u"m", SizeUnit::Mebibytes},    {u"g", SizeUnit::Gibibytes},
        {u"t", SizeUnit::Tebibytes},
    }};
    for (const Name &name : Names) {
        if (text.compare(QStringView(name.text), Qt::CaseInsensitive) == 0)
            return name.unit;
    }
    return std::nullopt;
}

namespace {

// "LBA 78165360" or "LBA: 78165360", as drive labels print the sector count.
std::optional<SizeUnit> unitBefore(QStringView &text)
{
    const QStringView prefix(u"lba");
    if (!text.startsWith(prefix, Qt::CaseInsensitive) || text.size() == prefix.size()
        || text.at(prefix.size()).isLetter())
        return std::nullopt;
    text = text.sliced(prefix.size()).trimmed();
    if (text.startsWith(u':') || text.startsWith(u'='))
        text = text.sliced(1).trimmed();
    return SizeUnit::Sectors;
}

} // namespace

SizeReading readSize(const QString &text, std::optional<SizeUnit> unit, const QLocale &locale)
{
    QStringView trimmed = QStringView(text).trimmed();
    const std::optional<SizeUnit> before = unitBefore(trimmed);
    qsizetype numberEnd = trimmed.size();
    while (numberEnd > 0 && trimmed.at(numberEnd - 1).isLetter())
        --numberEnd;
    const QStringView suffix = trimmed.mid(numberEnd);
    const std::optional<SizeUnit> after = unitNamed(suffix);
    if (!suffix.isEmpty() && (!after || numberEnd == 0 || (before && after != before)))
        return {std::nullopt, SizeProblem::NotANumber};
    const std::optional<SizeUnit> typed = after ? after : before;
    const QStringView number = trimmed.left(numberEnd).trimmed();
    if (!typed && !unit && !number.isEmpty())
        return {std::nullopt, SizeProblem::NoUnit};
    SizeReading reading
        = readNumber(number.toString(), typed.value_or(unit.value_or(SizeUnit::Bytes)), locale);
    reading.typedUnit = typed;
    return reading;
}

RuleGeometry ataGeometry(std::uint64_t sectors)
{
    return shapeWithin(sectors, AtaShape.heads, AtaShape.sectors, AtaShape.cylinders);
}

RuleGeometry shapeGeometry(std::uint64_t sectors, std::uint32_t heads,
                           std::uint32_t sectorsPerTrack)
{
    return shapeWithin(sectors, heads, sectorsPerTrack, std::numeric_limits<std::uint64_t>::max());
}

RuleGeometry vhdRuleGeometry(std::uint64_t sectors)
{
    return whole(vhdGeometry(sectors), sectors > vhdMaxSectors());
}

RuleGeometry qemuVpcGeometry(std::uint64_t sectors)
{
    const std::uint64_t total = std::min(sectors, vhdMaxSectors());
    WholeGeometry geometry = vhdGeometry(total);
    for (std::uint64_t asked = total; geometry.sectorCount() < total;)
        geometry = vhdGeometry(++asked);
    if (geometry.sectorCount() < vhdMaxSectors())
        return whole(geometry);
    if (sectors > QemuVpcMaxSectors)
        return none(Shortfall::BeyondQemuVpc);
    return {geometry, Shortfall::None, sectors, false, true};
}

RuleGeometry lbaAssistGeometry(std::uint64_t sectors)
{
    const BiosView view = lbaAssist(double(sectors));
    const auto *translation = std::get_if<Translation>(&view);
    // Any size in whole sectors is a disk in range: only one too small has no view.
    if (!translation)
        return none(Shortfall::BelowOneCylinder);
    return whole(translation->geometry, translation->capped);
}

RuleGeometry largestGeometryWithin(std::uint64_t sectors, const WholeGeometry &limit)
{
    WholeGeometry best;
    for (std::uint32_t perTrack = limit.sectors; perTrack >= 1; --perTrack) {
        for (std::uint32_t heads = 1; heads <= limit.heads; ++heads) {
            const std::uint64_t cylinders
                = std::min<std::uint64_t>(limit.cylinders, sectors / (heads * perTrack));
            const WholeGeometry candidate{std::uint32_t(cylinders), heads, perTrack};
            if (candidate.sectorCount() > best.sectorCount())
                best = candidate;
        }
        if (best.sectorCount() == sectors)
            break;
    }
    return whole(best, sectors > limit.sectorCount());
}

RuleGeometry geometryByRule(Rule rule, const DiskSize &size)
{
    const std::uint64_t sectors = size.sectors;
    switch (rule) {
    case Rule::Ata: return ataGeometry(sectors);
    case Rule::Vhd: return vhdRuleGeometry(sectors);
    case Rule::QemuVpc: return qemuVpcGeometry(sectorsRoundedUp(size));
    case Rule::Heads255: return shapeGeometry(sectors, 255, 63);
    case Rule::Heads64: return shapeGeometry(sectors, 64, 32);
    case Rule::LbaAssist: return lbaAssistGeometry(sectors);
    case Rule::Bios1024x16: return largestGeometryWithin(sectors, {1024, 16, 63});
    case Rule::Bios1024x255: return largestGeometryWithin(sectors, {1024, 255, 63});
    }
    return none(Shortfall::BelowOneCylinder);
}

std::vector<Suggestion> suggest(const DiskSize &size)
{
    std::vector<Suggestion> suggestions;
    for (Rule rule : AllRules) {
        Suggestion s{rule, geometryByRule(rule, size), 0, 0, {}};
        if (s.result.geometry) {
            const std::uint64_t capacity = s.result.capacitySectors;
            s.unusedSectors = size.sectors > capacity ? size.sectors - capacity : 0;
            s.addedSectors = capacity > size.sectors ? capacity - size.sectors : 0;
            for (const Limit &limit : classicLimits()) {
                if (double(capacity) > limit.sectors)
                    s.crossedLimits.push_back(limit.figures);
            }
        }
        suggestions.push_back(std::move(s));
    }
    return suggestions;
}

} // namespace calc
