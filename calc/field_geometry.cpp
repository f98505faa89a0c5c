// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/field_geometry.h"

#include "calc/numbers.h"

#include <cmath>
#include <limits>

namespace calc {

std::optional<std::uint32_t> readGeometryValue(const QString &text)
{
    const auto value = textToNumber(text);
    if (value && *value >= 1 && std::floor(*value) == *value
        && *value <= std::numeric_limits<std::uint32_t>::max())
        return std::uint32_t(*value);
    return std::nullopt;
}

FieldGeometry readFieldGeometry(const CalculatorView &view)
{
    WholeGeometry geometry;
    for (auto [field, value] :
         {std::pair{Field::E_Cyl, &geometry.cylinders}, std::pair{Field::E_Hea, &geometry.heads},
          std::pair{Field::E_Sec, &geometry.sectors}}) {
        const auto whole = readGeometryValue(view.fieldText(field));
        if (!whole)
            return {std::nullopt, field};
        *value = *whole;
    }
    return {geometry};
}

} // namespace calc
