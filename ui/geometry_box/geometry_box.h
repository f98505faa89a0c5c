// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/size_geometries.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class GeometryBox;
}

// "Geometrie vorschlagen": one size, as a drive label or a tool prints it, and
// the geometry each common rule gives for it, one table row per rule,
// recalculated as the user types. "Übernehmen" closes it accepted and leaves
// the chosen row in choice() for the opener to put into its fields;
// "Schließen" and Esc close it and leave nothing.
class GeometryBox : public QDialog
{
    Q_OBJECT

public:
    // The row as listed; for qemu-img's 65535/16/255 marker, which stands
    // for "the footer's size rules", the geometry the VHD rule derives from
    // the size.
    struct Choice
    {
        calc::WholeGeometry geometry;
        bool fromVhdRule = false;
    };

    // capacityBytes pre-fills the size in bytes; without it the size is empty
    // and no unit chosen: a number is then read only with the unit typed after
    // it (or "LBA" before it) or chosen in the box.
    explicit GeometryBox(std::optional<double> capacityBytes, QWidget *parent = nullptr);
    ~GeometryBox() override;

    // The row taken with "Übernehmen"; empty unless the box was accepted.
    std::optional<Choice> choice() const { return m_choice; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareTable();
    void prefill(std::optional<double> capacityBytes);
    void connectControls();
    calc::SizeUnit unit() const;
    void showUnit(std::optional<calc::SizeUnit> unit);
    void recalculate();
    void fillTable();
    std::optional<Choice> selectedChoice() const;
    void takeSelected();
    void chooseDrive();

    std::unique_ptr<Ui::GeometryBox> m_ui;
    std::optional<calc::SizeUnit> m_chosenUnit; // by the user, or bytes of the fields
    bool m_unitOfTheFields = false;             // chosen for the fields' number, not by the user
    std::optional<calc::DiskSize> m_size;
    std::vector<calc::Suggestion> m_suggestions;
    std::optional<Choice> m_choice;
};
