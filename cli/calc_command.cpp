// SPDX-License-Identifier: GPL-3.0-or-later
// orbek-prk calc: three of cylinders, heads, sectors and capacity give the
// fourth, through the very calculation "Berechnen" runs in the main window.
#include "calc/berechnen.h"
#include "calc/calculator_view.h"
#include "calc/numbers.h"
#include "cli/commands.h"

#include <array>
#include <optional>

namespace cli {
namespace {

using calc::Field;
using calc::Option;

// One field of the main window as an option: its name, the window's caption
// and the JSON key.
struct FieldOption
{
    Field field;
    const char *shortName;
    const char *longName;
    const char *caption;
    const char *description;
};

constexpr std::array<FieldOption, calc::FieldCount> FieldOptions{{
    {Field::E_Cyl, "c", "cylinders", "Cylinders", "Anzahl der Zylinder (Cylinders)."},
    {Field::E_Hea, "H", "heads", "Heads", "Anzahl der Köpfe (Heads)."},
    {Field::E_Sec, "s", "sectors", "Sectors", "Anzahl der Sektoren je Spur (Sectors)."},
    {Field::E_Cap, "b", "bytes", "Capacity (Bytes)", "Kapazität in Byte."},
    {Field::E_Cap_mb, "m", "megabytes", "Capacity (MB)",
     "Kapazität in Megabyte zu 1024 × 1024 Byte."},
}};

const FieldOption &optionOf(Field field)
{
    return FieldOptions[static_cast<std::size_t>(field)];
}

QString longName(Field field)
{
    return QString::fromUtf8(optionOf(field).longName);
}

// The main window's fields and options as the command line gives them; the
// messages are kept for standard error.
class ConsoleView : public calc::CalculatorView
{
public:
    ConsoleView(const Invocation &call, Option mode, Option unit)
        : m_mode(mode)
        , m_unit(unit)
    {
        for (const FieldOption &option : FieldOptions)
            m_texts[static_cast<std::size_t>(option.field)]
                = call.value(QString::fromUtf8(option.longName));
    }

    QString fieldCaption(Field field) const override { return cli::fieldCaption(field); }
    QString fieldText(Field field) const override { return m_texts[index(field)]; }
    void setFieldText(Field field, const QString &text) override { m_texts[index(field)] = text; }
    void setFieldColour(Field, calc::TextColour) override {}
    bool isSelected(Option option) const override { return option == m_mode || option == m_unit; }
    void showMessage(const QString &text, int, const QString &) override
    {
        if (!m_message)
            m_message = text;
    }

    const std::optional<QString> &message() const { return m_message; }

private:
    static std::size_t index(Field field) { return static_cast<std::size_t>(field); }

    std::array<QString, calc::FieldCount> m_texts;
    Option m_mode;
    Option m_unit;
    std::optional<QString> m_message;
};

void describe(QCommandLineParser &parser)
{
    for (const FieldOption &option : FieldOptions)
        parser.addOption(
            valueOption({QString::fromUtf8(option.shortName), QString::fromUtf8(option.longName)},
                        option.description, "ZAHL"));
}

// The quantity left out is the one to compute.
std::optional<Option> modeOf(const Invocation &call)
{
    const bool capacity
        = call.isSet(longName(Field::E_Cap)) || call.isSet(longName(Field::E_Cap_mb));
    const std::array<std::pair<bool, Option>, 4> given{
        {{call.isSet(longName(Field::E_Cyl)), Option::O_cyl},
         {call.isSet(longName(Field::E_Hea)), Option::O_Hea},
         {call.isSet(longName(Field::E_Sec)), Option::O_Sec},
         {capacity, Option::O_cap}}};
    std::optional<Option> missing;
    for (const auto &[isGiven, mode] : given) {
        if (isGiven)
            continue;
        if (missing)
            return std::nullopt;
        missing = mode;
    }
    return missing;
}

void printText(const ConsoleView &view)
{
    QString text;
    for (const FieldOption &option : FieldOptions)
        text += QStringLiteral("%1: %2\n")
                    .arg(QString::fromUtf8(option.caption), view.fieldText(option.field));
    printOut(text);
}

void printJsonAnswer(const ConsoleView &view)
{
    QJsonObject answer;
    for (const FieldOption &option : FieldOptions) {
        const auto value = calc::textToNumber(view.fieldText(option.field));
        answer.insert(QString::fromUtf8(option.longName),
                      value ? jsonNumber(*value) : QJsonValue(QJsonValue::Null));
    }
    printJson(answer);
}

bool hasEmptyField(const ConsoleView &view)
{
    for (const FieldOption &option : FieldOptions) {
        if (view.fieldText(option.field).isEmpty())
            return true;
    }
    return false;
}

Status run(const Invocation &call)
{
    if (!call.arguments().isEmpty())
        return call.usageError(
            QStringLiteral("Unerwartetes Argument „%1“.").arg(call.arguments().first()));
    if (call.isSet(longName(Field::E_Cap)) && call.isSet(longName(Field::E_Cap_mb)))
        return call.usageError(QStringLiteral("Die Kapazität nur einmal angeben: --bytes "
                                              "oder --megabytes."));
    const auto mode = modeOf(call);
    if (!mode)
        return call.usageError(QStringLiteral("Genau drei der Werte angeben: --cylinders, "
                                              "--heads, --sectors und --bytes oder --megabytes."));
    const Option unit = call.isSet(longName(Field::E_Cap_mb)) ? Option::O_MB : Option::O_B;
    ConsoleView view(call, *mode, unit);
    calc::Berechnen(view);
    if (const auto &message = view.message()) {
        call.error(*message);
        return Status::Usage;
    }
    if (hasEmptyField(view)) { // the window, too, leaves the field empty and says nothing
        call.error(QStringLiteral("Kein Ergebnis: es liegt außerhalb des Zahlenbereichs."));
        return Status::Objection;
    }
    if (call.json())
        printJsonAnswer(view);
    else
        printText(view);
    return Status::Answered;
}

} // namespace

QString fieldCaption(calc::Field field)
{
    return QString::fromUtf8(optionOf(field).caption);
}

const Command CalcCommand{
    "calc",
    "",
    "Berechnet aus drei der Werte Zylinder, Köpfe, Sektoren und Kapazität den vierten, wie "
    "„Berechnen“.",
    "calc --cylinders 1024 --heads 16 --sectors 63",
    describe,
    run};

} // namespace cli
