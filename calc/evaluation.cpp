// SPDX-License-Identifier: GPL-3.0-or-later
#include "evaluation.h"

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

} // namespace

EvaluationInput readEvaluationInput(const CalculatorView &view)
{
    EvaluationInput input;
    for (std::size_t i = 0; i < FieldCount; ++i)
        input.captions[i] = view.fieldCaption(Field(i));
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

Evaluation evaluate(const EvaluationInput &input)
{
    Evaluation analysis;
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

} // namespace calc
