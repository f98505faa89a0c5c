// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/calculator_view.h"
#include "calc/disk.h"

#include <array>
#include <optional>
#include <variant>
#include <vector>

// An evaluation of the geometry and capacity in the fields: units, the
// classic size limits, whole-number neighbours of fractional values and what
// a BIOS shows under its two translations. It reads, and changes nothing.
namespace calc {

struct Geometry
{
    double cylinders;
    double heads;
    double sectors;
};

// The values as the fields hold them; a value that cannot be read is empty.
struct EvaluationInput
{
    std::optional<double> cylinders;
    std::optional<double> heads;
    std::optional<double> sectors;
    std::optional<double> capacityNumber; // as the field the unit names holds it
    std::optional<double> capacityBytes;  // the same in bytes, if a double holds them
    Field capacityField = Field::E_Cap_mb;
    std::array<QString, FieldCount> captions; // by Field, to name a field that holds no number

    QString caption(Field field) const { return captions[std::size_t(field)]; }
    // The field holds a number whose bytes exceed a double.
    bool capacityBeyondRange() const { return capacityNumber && !capacityBytes; }
};

EvaluationInput readEvaluationInput(const CalculatorView &view);

struct Limit
{
    const char *name;     // German, without its size
    double nameSize;      // the size the limit is known by, in nameUnit
    const char *nameUnit; // "MiB", "GB", "TiB"
    const char *figures;  // the geometry or sector count that defines it
    double sectors;       // largest sector count within it
};

// 1024/16/63 ... 2^32 sectors, smallest first.
const std::vector<Limit> &classicLimits();

struct LimitCheck
{
    Limit limit;
    bool within;
};

// A whole number next to a fractional geometry value, with the capacity it
// gives together with the other two values.
struct Neighbour
{
    char quantity; // 'C', 'H' or 'S'
    double fractional;
    double whole;
    double bytes;
    std::optional<double> differenceBytes; // against the capacity in the field
};

// What a BIOS shows of a disk under a translation.
struct Translation
{
    WholeGeometry geometry;
    double lostSectors; // of the disk, beyond the translated geometry's reach
    bool capped;        // cylinders limited to 1024
};

// Why a translation shows no geometry.
enum class NoView {
    NotPositive,      // a size of 0 or less, or a geometry value of 0 or less: not a disk
    BeyondRange,      // the size in bytes exceeds a double
    BelowOneCylinder, // less than one translated cylinder (16 x 63 sectors)
    NotWhole,         // bit-shift: no geometry of whole numbers
    NotAtaGeometry,   // bit-shift: more than AtaGeometryLimit in a value
};

using BiosView = std::variant<Translation, NoView>;

// Where the size that the limits and BIOS views judge comes from: the
// geometry when all three values are numbers, else the capacity field.
enum class SizeSource { None, Geometry, Capacity };

struct Evaluation
{
    EvaluationInput input;
    SizeSource sizeSource = SizeSource::None;
    bool notADisk = false;                    // a value of the size is 0 or less
    std::optional<double> sectorCount;        // C x H x S, if a double holds it
    std::optional<double> geometryBytes;      // C x H x S x 512, if a double holds it
    std::optional<double> capacityDifference; // geometry's bytes - the capacity field's
    std::vector<LimitCheck> limits;           // of the size; none for what is not a disk
    std::vector<Neighbour> neighbours;
    std::optional<BiosView> lbaAssist; // empty when there is no size
    std::optional<BiosView> bitShift;
};

Evaluation evaluate(const EvaluationInput &input);

// Under LBA-assist translation of a disk of at least one translated cylinder
// (16 x 63 sectors): 63 sectors, heads by the size, cylinders to fill it, at
// most 1024.
BiosView lbaAssist(double sectorCount);
// Under bit-shift ("LARGE") translation of an ATA geometry of whole numbers
// (at most AtaGeometryLimit): while more than 1024 cylinders and at most 127
// heads, halve the cylinders and double the heads.
BiosView bitShift(const Geometry &geometry);

} // namespace calc
