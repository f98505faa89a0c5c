// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/numbers.h"

#include <QLocale>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A broken invariant: say which, on which text, and stop the fuzzer.
[[noreturn]] inline void broken(const char *what, const QString &text)
{
    std::fprintf(stderr, "broken invariant: %s: \"%s\"\n", what, qPrintable(text));
    std::abort();
}

inline const QLocale &fuzzLocale(unsigned char choice)
{
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::English, QLocale::UnitedStates)};
    return locales[choice % 3];
}

inline bool spellsInfOrNan(const QString &text)
{
    return text.contains(QLatin1String("inf"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("nan"), Qt::CaseInsensitive);
}

// What the program writes must read back to a finite number, or be empty,
// and never spell an infinity or a NaN.
inline void checkWritten(const QString &text, const QLocale &locale)
{
    if (spellsInfOrNan(text))
        broken("a written text spells inf or nan", text);
    if (text.isEmpty())
        return;
    const auto value = calc::textToNumber(text, locale);
    if (!value || !std::isfinite(*value))
        broken("a written text does not read back to a finite number", text);
}
