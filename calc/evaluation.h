// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calculator_view.h"
#include "disk.h"

#include <array>
#include <optional>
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
    std::optional<double> capacityBytes; // from the field the unit names
    Field capacityField = Field::E_Cap_mb;
    std::array<QString, FieldCount> captions; // by Field, to name a field that holds no number

    QString caption(Field field) const { return captions[std::size_t(field)]; }
};

EvaluationInput readEvaluationInput(const CalculatorView &view);

struct Limit
{
    const char *name;
    const char *figures; // the geometry or sector count that defines it
    double sectors;      // largest sector count within it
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

struct Translation
{
    Geometry geometry;
    bool capped; // cylinders limited to 1024: the BIOS cannot reach the whole disk
};

struct Evaluation
{
    EvaluationInput input;
    std::optional<double> sectorCount;   // C x H x S
    std::optional<double> geometryBytes; // C x H x S x 512
    std::vector<LimitCheck> limits;      // by the geometry's sectors, else the capacity's
    std::vector<Neighbour> neighbours;
    std::optional<Translation> lbaAssist;
    std::optional<Translation> bitShift; // needs a whole-number geometry
};

Evaluation evaluate(const EvaluationInput &input);

// Under LBA-assist translation: 63 sectors, heads by the capacity, cylinders
// to fill it, at most 1024.
Translation lbaAssist(double sectorCount);
// Under bit-shift ("LARGE") translation of a whole-number geometry: while
// more than 1024 cylinders and at most 127 heads, halve the cylinders and
// double the heads.
Translation bitShift(const Geometry &geometry);

} // namespace calc
