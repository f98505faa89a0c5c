// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/evaluation.h"

#include "calc/disk.h"
#include "calc/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace calc {
namespace {

constexpr double BiosCylinders = BiosChsLimit.cylinders;
constexpr double BiosSectors = BiosChsLimit.sectors;
// The least a translation shows: one cylinder of 16 heads.
constexpr double LbaAssistMinimumSectors = 16 * BiosSectors;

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

Translation translation(double sectorCount, double cylinders, double heads, double sectors)
{
    const bool capped = cylinders > BiosCylinders;
    const WholeGeometry shown{std::uint32_t(capped ? BiosCylinders : cylinders),
                              std::uint32_t(heads), std::uint32_t(sectors)};
    return {shown, sectorCount - double(shown.sectorCount()), capped};
}

// The size the limits and BIOS views judge, in sectors; infinite when its
// bytes exceed a double. Sets the evaluation's source and whether it is a disk.
std::optional<double> sizeInSectors(Evaluation &analysis)
{
    const EvaluationInput &in = analysis.input;
    if (in.cylinders && in.heads && in.sectors) {
        analysis.sizeSource = SizeSource::Geometry;
        analysis.notADisk = *in.cylinders <= 0 || *in.heads <= 0 || *in.sectors <= 0;
        return analysis.geometryBytes ? *analysis.sectorCount
                                      : std::numeric_limits<double>::infinity();
    }
    if (!in.capacityNumber)
        return std::nullopt;
    analysis.sizeSource = SizeSource::Capacity;
    analysis.notADisk = *in.capacityNumber <= 0;
    return in.capacityBytes ? *in.capacityBytes / SectorBytes
                            : std::numeric_limits<double>::infinity();
}

} // namespace

EvaluationInput readEvaluationInput(const CalculatorView &view)
{
    EvaluationInput input;
    for (std::size_t i = 0; i < FieldCount; ++i)
        input.captions[i] = view.fieldCaption(Field(i));
    input.cylinders = read(view, Field::E_Cyl);
    input.heads = read(view, Field::E_Hea);
    input.sectors = read(view, Field::E_Sec);
    input.capacityField = view.isSelected(Option::O_B) ? Field::E_Cap : Field::E_Cap_mb;
    input.capacityNumber = read(view, input.capacityField);
    if (input.capacityNumber) {
        input.capacityBytes = input.capacityField == Field::E_Cap
                                  ? input.capacityNumber
                                  : finite(*input.capacityNumber * BytesPerMegabyte);
    }
    return input;
}

const std::vector<Limit> &classicLimits()
{
    static const std::vector<Limit> limits{
        {"BIOS und ATA zusammen", 504, "MiB", "1024/16/63", 1024.0 * 16 * 63},
        {"BIOS mit 4095 Zylindern", 2.1, "GB", "4095/16/63", 4095.0 * 16 * 63},
        {"BIOS-Schnittstelle INT 13h", 8.4, "GB", "1024/255/63", 1024.0 * 255 * 63},
        {"ATA-Geometrie", 8.4, "GB", "16383/16/63", 16383.0 * 16 * 63},
        {"BIOS mit 65535 Zylindern", 33.8, "GB", "65535/16/63", 65535.0 * 16 * 63},
        {"28-Bit-LBA", 137, "GB", "2^28 Sektoren", 268435456.0},
        {"MBR-Partitionstabelle", 2, "TiB", "2^32 Sektoren", 4294967296.0},
    };
    return limits;
}

BiosView lbaAssist(double sectorCount)
{
    if (std::isinf(sectorCount))
        return NoView::BeyondRange;
    if (!(sectorCount > 0))
        return NoView::NotPositive;
    if (sectorCount < LbaAssistMinimumSectors)
        return NoView::BelowOneCylinder;
    const double total = std::floor(sectorCount);
    double heads = BiosChsLimit.heads;
    for (double candidate : {16.0, 32.0, 64.0, 128.0}) {
        if (total <= BiosCylinders * candidate * BiosSectors) {
            heads = candidate;
            break;
        }
    }
    return translation(sectorCount, std::floor(total / (heads * BiosSectors)), heads, BiosSectors);
}

BiosView bitShift(const Geometry &geometry)
{
    double cylinders = geometry.cylinders;
    double heads = geometry.heads;
    const double sectors = geometry.sectors;
    if (cylinders <= 0 || heads <= 0 || sectors <= 0)
        return NoView::NotPositive;
    if (!isWhole(cylinders) || !isWhole(heads) || !isWhole(sectors))
        return NoView::NotWhole;
    if (cylinders > AtaGeometryLimit.cylinders || heads > AtaGeometryLimit.heads
        || sectors > AtaGeometryLimit.sectors)
        return NoView::NotAtaGeometry;
    while (cylinders > BiosCylinders && heads <= BiosChsLimit.heads / 2) {
        cylinders = std::floor(cylinders / 2);
        heads *= 2;
    }
    return translation(geometry.cylinders * geometry.heads * sectors, cylinders, heads, sectors);
}

Evaluation evaluate(const EvaluationInput &input)
{
    Evaluation analysis;
    analysis.input = input;
    const std::optional<double> &c = input.cylinders;
    const std::optional<double> &h = input.heads;
    const std::optional<double> &s = input.sectors;
    const std::optional<double> &capacity = input.capacityBytes;
    if (c && h && s) {
        // A zero factor makes the product 0, even where the others overflow.
        const bool zero = *c == 0 || *h == 0 || *s == 0;
        analysis.sectorCount = zero ? 0.0 : finite(*c * *h * *s);
        if (analysis.sectorCount)
            analysis.geometryBytes = finite(*analysis.sectorCount * SectorBytes);
        if (analysis.geometryBytes && capacity)
            analysis.capacityDifference = finite(*analysis.geometryBytes - *capacity);
    }

    addNeighbours(analysis.neighbours, 'C', c, h, s, capacity);
    addNeighbours(analysis.neighbours, 'H', h, c, s, capacity);
    addNeighbours(analysis.neighbours, 'S', s, c, h, capacity);

    const std::optional<double> sectors = sizeInSectors(analysis);
    if (!sectors)
        return analysis;
    if (analysis.notADisk) {
        analysis.lbaAssist = analysis.bitShift = NoView::NotPositive;
        return analysis;
    }
    for (const Limit &limit : classicLimits())
        analysis.limits.push_back({limit, *sectors <= limit.sectors});
    analysis.lbaAssist = lbaAssist(*sectors);
    analysis.bitShift = (c && h && s) ? bitShift({*c, *h, *s}) : BiosView(NoView::NotWhole);
    return analysis;
}

} // namespace calc
