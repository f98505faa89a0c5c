// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"
#include "calc/drive_tables.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class DriveBox;
}

// "Laufwerk wählen": the drive tables, read when the box opens, filtered by a
// search for model, maker, BIOS type or size as the user types, one table row
// per row of a table with its source; the chosen row's numbers and source in
// full below the table, where the columns that do not fit the width are told.
// "Übernehmen" (or Enter in the table) closes it accepted and leaves the row's
// geometry in choice() for the opener to put into its fields; "Schließen" and
// Esc close it and leave nothing.
class DriveBox : public QDialog
{
    Q_OBJECT

public:
    explicit DriveBox(QWidget *parent = nullptr);
    ~DriveBox() override;

    std::optional<calc::WholeGeometry> choice() const { return m_choice; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareTable();
    void measureColumns();
    std::vector<int> columnWidths(int available) const;
    void layoutColumns();
    void connectControls();
    void search();
    void fillTable();
    void showDetails();
    std::optional<std::size_t> selectedRow() const;
    void takeSelected();

    std::unique_ptr<Ui::DriveBox> m_ui;
    QStringList m_folders;
    calc::DriveTables m_tables;
    std::vector<std::size_t> m_found; // indexes into m_tables.rows, one per table row
    std::vector<int> m_natural;       // each column's width for its widest cell and header word
    std::optional<calc::WholeGeometry> m_choice;
};
