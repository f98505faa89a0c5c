// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstddef>

// What the geometry calculation sees of the main window: five value fields
// with a caption, a text and a text colour, the two option groups, and a message box.
// The main window implements it; tests use a recording fake.
namespace calc {

enum class Field { E_Cyl, E_Hea, E_Sec, E_Cap, E_Cap_mb };
inline constexpr std::size_t FieldCount = 5;

// The calculation mode (O_cyl ... O_cap) and the capacity unit (O_B, O_MB).
enum class Option { O_cyl, O_Hea, O_Sec, O_cap, O_B, O_MB };

enum class TextColour {
    Result, // blue: written by the last calculation
    Normal  // the system's window-text colour: only read
};

// The one message box style in use: critical icon, a single OK button.
inline constexpr int MessageStyleCritical = 16;

class CalculatorView
{
public:
    virtual ~CalculatorView() = default;

    // The caption the user reads beside the field.
    virtual QString fieldCaption(Field field) const = 0;
    virtual QString fieldText(Field field) const = 0;
    virtual void setFieldText(Field field, const QString &text) = 0;
    virtual void setFieldColour(Field field, TextColour colour) = 0;
    virtual bool isSelected(Option option) const = 0;
    // Modal: returns when the user has closed the box.
    virtual void showMessage(const QString &text, int style, const QString &title) = 0;
};

} // namespace calc
