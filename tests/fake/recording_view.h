// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A calculator view without widgets for tests, benchmarks and fuzzers: it
// holds five field texts and the two selections, and records what the
// calculation writes and every message it shows.

#include "calc/calculator_view.h"

#include <array>
#include <vector>

namespace fake {

using calc::Field;
using calc::Option;
using calc::TextColour;

constexpr std::array<Field, 5> Fields{Field::E_Cyl, Field::E_Hea, Field::E_Sec, Field::E_Cap,
                                      Field::E_Cap_mb};

// Five field texts, in the order cylinders, heads, sectors, bytes, megabytes.
using Texts = std::array<QString, 5>;

inline Texts texts(const char *cyl, const char *hea, const char *sec, const char *cap,
                   const char *mb)
{
    return {QString::fromUtf8(cyl), QString::fromUtf8(hea), QString::fromUtf8(sec),
            QString::fromUtf8(cap), QString::fromUtf8(mb)};
}

struct Message
{
    QString text;
    int style;
    QString title;
};

class RecordingView : public calc::CalculatorView
{
public:
    RecordingView(const Texts &texts, Option mode, Option unit)
        : m_texts(texts)
        , m_mode(mode)
        , m_unit(unit)
    {}

    QString fieldCaption(Field field) const override
    {
        static const Texts captions{QStringLiteral("Cylinders"), QStringLiteral("Heads"),
                                    QStringLiteral("Sectors"), QStringLiteral("Capacity (Bytes)"),
                                    QStringLiteral("Capacity (MB)")};
        return captions[index(field)];
    }
    QString fieldText(Field field) const override { return m_texts[index(field)]; }
    void setFieldText(Field field, const QString &text) override
    {
        m_texts[index(field)] = text;
        written.push_back(text);
    }
    void setFieldColour(Field field, TextColour colour) override
    {
        m_colours[index(field)] = colour == TextColour::Result ? 'R' : 'N';
    }
    bool isSelected(Option option) const override { return option == m_mode || option == m_unit; }
    void showMessage(const QString &text, int style, const QString &title) override
    {
        messages.push_back({text, style, title});
    }

    Texts texts() const { return m_texts; }
    // One letter a field: R result colour, N normal colour, - never set.
    QString colours() const { return QString::fromLatin1(m_colours.data(), 5); }

    std::vector<Message> messages;
    std::vector<QString> written; // every text set, in order

private:
    static std::size_t index(Field field) { return static_cast<std::size_t>(field); }

    Texts m_texts;
    std::array<char, 5> m_colours{'-', '-', '-', '-', '-'};
    Option m_mode;
    Option m_unit;
};

} // namespace fake
