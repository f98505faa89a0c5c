// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "auswertung.h"

#include <QDialog>

#include <memory>

namespace Ui {
class AuswertungBox;
}

// "Auswertung": the evaluation of the values in the main window's fields, as
// a read-only table; "Kopieren" puts a one-line summary on the clipboard.
class AuswertungBox : public QDialog
{
    Q_OBJECT

public:
    explicit AuswertungBox(const calc::Analysis &analysis, QWidget *parent = nullptr);
    ~AuswertungBox() override;

private:
    void fillTable(const std::vector<calc::ReportRow> &rows);
    void copySummary();

    std::unique_ptr<Ui::AuswertungBox> m_ui;
    QString m_summary;
};
