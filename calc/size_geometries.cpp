// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/size_geometries.h"

#include "calc/evaluation.h"
#include "calc/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace calc {
namespace {

constexpr std::uint64_t MaxCylinders = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t QemuVpcMaxSectors = VhdLargestBytes / SectorBytes;
constexpr double SectorCountLimit = 18446744073709551616.0; // 2^64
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
    return size.sectors + (size.leftoverBytes > 0 ? 1 : 0);
}

} // namespace

double unitBytes(SizeUnit unit)
{
    switch (unit) {
    case SizeUnit::Sectors: return SectorBytes;
    case SizeUnit::Bytes: return 1;
    case SizeUnit::Kilobytes: return 1e3;
    case SizeUnit::Megabytes: return 1e6;
    case SizeUnit::Gigabytes: return 1e9;
    case SizeUnit::Terabytes: return 1e12;
    case SizeUnit::Kibibytes: return BytesPerKilobyte;
    case SizeUnit::Mebibytes: return BytesPerMegabyte;
    case SizeUnit::Gibibytes: return BytesPerGigabyte;
    case SizeUnit::Tebibytes: return BytesPerGigabyte * BytesPerKilobyte;
    }
    return 1;
}

SizeReading sizeFromBytes(double bytes)
{
    if (!std::isfinite(bytes))
        return {std::nullopt, SizeProblem::BeyondDouble};
    if (!(bytes > 0))
        return {std::nullopt, SizeProblem::NotPositive};
    const double leftover = std::fmod(bytes, SectorBytes);
    const double sectors = (bytes - leftover) / SectorBytes;
    if (sectors >= SectorCountLimit)
        return {std::nullopt, SizeProblem::BeyondSectorCount};
    if (sectors < 1)
        return {std::nullopt, SizeProblem::BelowOneSector};
    return {DiskSize{bytes, std::uint64_t(sectors), leftover}, SizeProblem::Empty};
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
    if (unit == SizeUnit::Sectors && std::floor(*value) != *value)
        return {std::nullopt, SizeProblem::FractionalSectors};
    return sizeFromBytes(*value * unitBytes(unit));
}

} // namespace

std::optional<SizeUnit> unitNamed(QStringView text)
{
    struct Name
    {
        const char16_t *text;
        SizeUnit unit;
    };
    static constexpr std::array<Name, 20> Names{{
        {u"b", SizeUnit::Bytes},          {u"byte", SizeUnit::Bytes},
        {u"s", SizeUnit::Sectors},        {u"sektor", SizeUnit::Sectors},
        {u"sektoren", SizeUnit::Sectors}, {u"sector", SizeUnit::Sectors},
        {u"sectors", SizeUnit::Sectors},  {u"lba", SizeUnit::Sectors},
        {u"kb", SizeUnit::Kilobytes},     {u"mb", SizeUnit::Megabytes},
        {u"gb", SizeUnit::Gigabytes},     {u"tb", SizeUnit::Terabytes},
        {u"kib", SizeUnit::Kibibytes},    {u"mib", SizeUnit::Mebibytes},
        {u"gib", SizeUnit::Gibibytes},    {u"tib", SizeUnit::Tebibytes},
        {u"k", SizeUnit::Kibibytes},      {u"m", SizeUnit::Mebibytes},
        {u"g", SizeUnit::Gibibytes},      {u"t", SizeUnit::Tebibytes},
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
