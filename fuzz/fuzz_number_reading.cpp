// SPDX-License-Identifier: GPL-3.0-or-later
// Reading any text as a number, in three locales: a value read is finite, and
// the text written for it reads back to exactly the same value.
#include "fuzz_checks.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QLocale &locale = fuzzLocale(data[0]);
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const auto value = calc::textToNumber(text, locale);
    if (!value)
        return 0;
    if (!std::isfinite(*value))
        broken("a read value is not finite", text);
    const QString written = calc::numberToText(*value, locale);
    checkWritten(written, locale);
    const auto again = calc::textToNumber(written, locale);
    if (!again
        || *again != *value) // zero is written "0", so -0 reads back as 0, which compares equal
        broken("the written text does not read back to the same value", written);
    if (written.contains(locale.groupSeparator())
        && locale.groupSeparator() != locale.decimalPoint())
        broken("the written text groups digits", written);
    return 0;
}
