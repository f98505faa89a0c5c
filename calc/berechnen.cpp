// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/berechnen.h"

#include "calc/disk.h"
#include "calc/numbers.h"
#include "calc/program_info.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace calc {
namespace {

const QString MessageTitle = QString::fromUtf8(program::ShortName);

// One geometry value of a mode: where it is read and what its failures say.
struct Quantity
{
    Field field;
    const char *readFailure;
    const char *belowOne;
};

constexpr Quantity Cylinders{Field::E_Cyl, "Fehler beim Cylinder-Wert!",
                             "Cylinders-Wert darf nicht kleiner als 1 sein!"};
constexpr Quantity Heads{Field::E_Hea, "Fehler beim Heads-Wert!",
                         "Heads-Wert darf nicht kleiner als 1 sein!"};
constexpr Quantity Sectors{Field::E_Sec, "Fehler beim Sectors-Wert!",
                           "Sectors-Wert darf nicht kleiner als 1 sein!"};
constexpr const char *CapacityReadFailure = "Fehler beim Capacity-Wert!";

// A dividing mode: the target and the two geometry values of its divisor.
struct DividingMode
{
    Field target;
    Quantity first;
    Quantity second;
};

constexpr std::array<Field, 5> AllFields{Field::E_Cyl, Field::E_Hea, Field::E_Sec, Field::E_Cap,
                                         Field::E_Cap_mb};

void reportFailure(CalculatorView &view, const char *reason)
{
    view.showMessage(QString::fromUtf8(reason) + QLatin1Char('\n')
                         + QStringLiteral("Berechnung abgebrochen!"),
                     MessageStyleCritical, MessageTitle);
}

std::optional<double> read(CalculatorView &view, Field field, const char *failure)
{
    const auto value = textToNumber(view.fieldText(field));
    if (!value)
        reportFailure(view, failure);
    return value;
}

// Multiplies left to right; any step beyond the range of a double fails.
std::optional<double> product(std::initializer_list<double> factors)
{
    double result = 1;
    for (double factor : factors) {
        if (!std::isfinite(result *= factor))
            return std::nullopt;
    }
    return result;
}

// Reads the capacity in the selected unit and writes it, converted, into the
// other capacity field. Returns the capacity in bytes.
std::optional<double> readCapacity(CalculatorView &view)
{
    if (view.isSelected(Option::O_MB)) {
        const auto megabytes = read(view, Field::E_Cap_mb, CapacityReadFailure);
        if (!megabytes)
            return std::nullopt;
        const auto bytes = product({*megabytes, BytesPerKilobyte, BytesPerKilobyte});
        if (!bytes) { // no byte count could be written for it
            reportFailure(view, CapacityReadFailure);
            return std::nullopt;
        }
        view.setFieldColour(Field::E_Cap, TextColour::Result);
        view.setFieldText(Field::E_Cap, numberToText(*bytes));
        return bytes;
    }
    const auto bytes = read(view, Field::E_Cap, CapacityReadFailure);
    if (!bytes)
        return std::nullopt;
    view.setFieldColour(Field::E_Cap_mb, TextColour::Result);
    view.setFieldText(Field::E_Cap_mb, numberToText(*bytes / BytesPerKilobyte / BytesPerKilobyte));
    return bytes;
}

bool isAtLeastOne(CalculatorView &view, double value, const Quantity &quantity)
{
    if (value < 1) {
        reportFailure(view, quantity.belowOne);
        return false;
    }
    return true;
}

void computeQuotient(CalculatorView &view, const DividingMode &mode)
{
    view.setFieldText(mode.target, QString());
    view.setFieldColour(mode.target, TextColour::Result);
    for (Field field : AllFields) {
        if (field != mode.target)
            view.setFieldColour(field, TextColour::Normal);
    }

    const auto first = read(view, mode.first.field, mode.first.readFailure);
    if (!first)
        return;
    const auto second = read(view, mode.second.field, mode.second.readFailure);
    if (!second)
        return;
    const auto bytes = readCapacity(view);
    if (!bytes)
        return;

    // All inputs are read: from here on nothing more is reported but these.
    if (!isAtLeastOne(view, *first, mode.first) || !isAtLeastOne(view, *second, mode.second))
        return;

    const auto divisor = product({*first, *second, SectorBytes});
    if (!divisor)
        return;
    // The divisor is at least 512 here, so the quotient stays finite.
    view.setFieldText(mode.target, numberToText(*bytes / *divisor));
}

void computeCapacity(CalculatorView &view)
{
    view.setFieldText(Field::E_Cap, QString());
    view.setFieldText(Field::E_Cap_mb, QString());
    view.setFieldColour(Field::E_Cap, TextColour::Result);
    view.setFieldColour(Field::E_Cap_mb, TextColour::Result);
    for (Field field : {Field::E_Cyl, Field::E_Hea, Field::E_Sec})
        view.setFieldColour(field, TextColour::Normal);

    const auto cylinders = read(view, Cylinders.field, Cylinders.readFailure);
    if (!cylinders)
        return;
    const auto heads = read(view, Heads.field, Heads.readFailure);
    if (!heads)
        return;
    const auto sectors = read(view, Sectors.field, Sectors.readFailure);
    if (!sectors)
        return;

    // Beyond the range of a double there is no capacity to show: both stay empty.
    const auto bytes = product({*cylinders, *sectors, *heads, SectorBytes});
    if (!bytes)
        return;
    view.setFieldText(Field::E_Cap, numberToText(*bytes));
    view.setFieldText(Field::E_Cap_mb, numberToText(*bytes / BytesPerKilobyte / BytesPerKilobyte));
}

} // namespace

void Berechnen(CalculatorView &view)
{
    if (view.isSelected(Option::O_cyl))
        computeQuotient(view, {Field::E_Cyl, Heads, Sectors});
    else if (view.isSelected(Option::O_Hea))
        computeQuotient(view, {Field::E_Hea, Cylinders, Sectors});
    else if (view.isSelected(Option::O_Sec))
        computeQuotient(view, {Field::E_Sec, Cylinders, Heads});
    else if (view.isSelected(Option::O_cap))
        computeCapacity(view);
}

} // namespace calc
