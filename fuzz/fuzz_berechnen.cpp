// SPDX-License-Identifier: GPL-3.0-or-later
// The calculation on any field texts, in any mode and unit, in three locales:
// at most one message, and only one of the program's own; every text written
// reads back to a finite number or is empty; the selections stay as they were.
// The evaluation of the same fields never shows an infinity or a NaN.
#include "calc/berechnen.h"
#include "calc/evaluation_report.h"
#include "fuzz_checks.h"
#include "recording_view.h"

#include <QStringList>

#include <cstdint>

namespace {

using calc::Option;

const QStringList &programMessages()
{
    static const QStringList messages = [] {
        QStringList all;
        for (const char *first :
             {"Fehler beim Cylinder-Wert!", "Fehler beim Heads-Wert!", "Fehler beim Sectors-Wert!",
              "Fehler beim Capacity-Wert!", "Cylinders-Wert darf nicht kleiner als 1 sein!",
              "Heads-Wert darf nicht kleiner als 1 sein!",
              "Sectors-Wert darf nicht kleiner als 1 sein!"})
            all << QString::fromUtf8(first) + QLatin1Char('\n')
                       + QStringLiteral("Berechnung abgebrochen!");
        return all;
    }();
    return messages;
}

} // namespace

// Input: one byte choosing mode, unit and locale, then up to five field texts
// separated by zero bytes (cylinders, heads, sectors, bytes, megabytes).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Option mode = Option(data[0] % 4);
    const Option unit = (data[0] >> 2) % 2 ? Option::O_B : Option::O_MB;
    const QLocale &locale = fuzzLocale(data[0] >> 3);
    QLocale::setDefault(locale);

    fake::Texts texts;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QList<QByteArray> parts = rest.split('\0');
    for (std::size_t i = 0; i < texts.size() && i < std::size_t(parts.size()); ++i)
        texts[i] = QString::fromUtf8(parts[qsizetype(i)]);

    fake::RecordingView view(texts, mode, unit);
    calc::Berechnen(view);

    if (view.messages.size() > 1)
        broken("more than one message", view.messages.back().text);
    for (const fake::Message &message : view.messages) {
        if (message.title != QStringLiteral("ORBEK-PRK") || message.style != 16
            || !programMessages().contains(message.text))
            broken("a message that is not the program's own", message.text);
    }
    for (const QString &text : view.written)
        checkWritten(text, locale);
    for (Option option :
         {Option::O_cyl, Option::O_Hea, Option::O_Sec, Option::O_cap, Option::O_B, Option::O_MB}) {
        if (view.isSelected(option) != (option == mode || option == unit))
            broken("a selection changed", QString());
    }

    const calc::Evaluation analysis = calc::evaluate(calc::readEvaluationInput(view));
    QStringList shown{calc::summaryLine(analysis, locale)};
    for (const calc::ReportRow &row : calc::report(analysis, locale))
        shown << row.label << row.value; // labels carry figures too (limit names)
    for (const QString &text : std::as_const(shown)) {
        if (spellsInfOrNan(text))
            broken("the evaluation shows inf or nan", text);
    }
    return 0;
}
