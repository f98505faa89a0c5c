// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/calculator_view.h"
#include "calc/disk.h"

#include <optional>

namespace calc {

// The geometry in the view's cylinder, head and sector fields, each read with
// the program's number reading as a whole number from 1 to 4294967295; or
// the first field that holds no such number.
struct FieldGeometry
{
    std::optional<WholeGeometry> geometry;
    Field unusable = Field::E_Cyl;
};

FieldGeometry readFieldGeometry(const CalculatorView &view);

// One such value: a whole number from 1 to 4294967295, in the user's locale.
std::optional<std::uint32_t> readGeometryValue(const QString &text);

} // namespace calc
