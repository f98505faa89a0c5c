// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// Text <-> number conversions of the program, in the user's locale.
//
// Reading accepts the locale's decimal separator, an optional exponent, blanks
// around the number and well-formed digit grouping (never after a leading
// zero: "0.125" is no number in German); anything else, and any value that is
// not a finite double, is a read failure (std::nullopt).
// Writing gives the shortest text that reads back to exactly the same double,
// without digit grouping, in plain digits for magnitudes from 1e-7 up to below
// 1e21 and in exponent form outside that range.
namespace calc {

std::optional<double> textToNumber(const QString &text, const QLocale &locale = QLocale());
QString numberToText(double value, const QLocale &locale = QLocale());
// The separator between groups of three digits in sentences: the locale's
// (a dot in German), none in the C locale, where Qt writes no grouping
// either (a comma would read as a decimal separator to most of the world).
QString digitGroupSeparator(const QLocale &locale = QLocale());
// A percentage as the locale writes it, with %1 for the number: "%1 %" in
// German (with a space that does not break), "%1%" elsewhere.
QString percentPattern(const QLocale &locale = QLocale());
// The same text with the integer digits grouped in threes, for reading only
// (where nothing reads it back): "1.032.192" in German, "1032192" in C.
QString numberToGroupedText(double value, const QLocale &locale = QLocale());
// A whole number written exactly, grouped the same way (a double holds
// integers exactly only up to 2^53).
QString wholeNumberToGroupedText(std::uint64_t value, const QLocale &locale = QLocale());

// value at the precision a person reads a converted unit by: four significant
// digits, but whole-number digits are never rounded away (130558.6 gives 130559).
double roundedForReading(double value);

} // namespace calc
