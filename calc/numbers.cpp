// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace calc {

namespace {

// Grouped digits never begin with a zero: "0.125" in German, or "0,125" in
// English, is the other locale's decimal, not 125. QLocale takes it as 125.
bool startsWithZeroGroup(QStringView number, const QLocale &locale)
{
    for (const QString &sign :
         {locale.negativeSign(), locale.positiveSign(), QStringLiteral("-"), QStringLiteral("+")}) {
        if (number.startsWith(sign)) {
            number = number.sliced(sign.size());
            break;
        }
    }
    if (number.isEmpty() || number.front().digitValue() != 0)
        return false;
    const QString group = locale.groupSeparator();
    for (qsizetype at = 0; at < number.size(); ++at) {
        if (!number[at].isDigit())
            return number.sliced(at).startsWith(group);
    }
    return false;
}

} // namespace

std::optional<double> textToNumber(const QString &text, const QLocale &locale)
{
    const QStringView number = QStringView(text).trimmed();
    if (startsWithZeroGroup(number, locale))
        return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(number, &ok);
    // QLocale accepts "inf" and "nan"; neither is a number a field may hold.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString numberToText(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0

    const double magnitude = std::fabs(value);
    const auto format = (magnitude >= 1e-7 && magnitude < 1e21) ? std::chars_format::fixed
                                                                : std::chars_format::scientific;
    std::array<char, 400> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, format).ptr;

    QString text;
    text.reserve(end - digits.data());
    for (const char *c = digits.data(); c != end; ++c) {
        switch (*c) {
        case '-': text += locale.negativeSign(); break;
        case '+': text += locale.positiveSign(); break;
        case '.': text += locale.decimalPoint(); break;
        case 'e': text += locale.exponential(); break;
        default: text += QLatin1Char(*c); break;
        }
    }
    return text;
}

QString digitGroupSeparator(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QString() : locale.groupSeparator();
}

QString percentPattern(const QLocale &locale)
{
    // German writes a space before the sign (DIN 5008).
    return locale.language() == QLocale::German ? QStringLiteral("%1\u00A0%")
                                                : QStringLiteral("%1%");
}

namespace {

QString groupIntegerDigits(QString text, const QLocale &locale)
{
    const QString separator = digitGroupSeparator(locale);
    if (separator.isEmpty())
        return text;
    const QChar sign = text.startsWith(locale.negativeSign()) ? text.front() : QChar();
    const qsizetype digitsStart = sign.isNull() ? 0 : 1;
    qsizetype integerEnd = text.indexOf(locale.decimalPoint());
    if (integerEnd < 0)
        integerEnd = text.size();
    for (qsizetype at = integerEnd - 3; at > digitsStart; at -= 3)
        text.insert(at, separator);
    return text;
}

} // namespace

QString numberToGroupedText(double value, const QLocale &locale)
{
    const QString text = numberToText(value, locale);
    if (text.contains(locale.exponential()))
        return text;
    return groupIntegerDigits(text, locale);
}

QString wholeNumberToGroupedText(std::uint64_t value, const QLocale &locale)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return groupIntegerDigits(QString::fromLatin1(digits.data(), end - digits.data()), locale);
}

double roundedForReading(double value)
{
    constexpr int Digits = 4;
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || value == 0.0)
        return value;
    // Whole digits as numberToText writes them stay; ties go to even, as to_chars rounds below.
    if (magnitude >= 1e4 && magnitude < 1e21)
        return std::nearbyint(value);
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                   std::chars_format::scientific, Digits - 1)
                         .ptr;
    double rounded = value;
    if (std::from_chars(digits.data(), end, rounded).ec != std::errc())
        return value; // rounded beyond a double's range
    return rounded;
}

} // namespace calc
