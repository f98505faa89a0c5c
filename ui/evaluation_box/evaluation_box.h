// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/evaluation_report.h"

#include <QDialog>

#include <memory>

namespace Ui {
class EvaluationBox;
}

// "Auswertung": the evaluation of the values in the main window's fields, as
// a read-only table; "Kopieren" puts a one-line summary on the clipboard.
class EvaluationBox : public QDialog
{
    Q_OBJECT

public:
    explicit EvaluationBox(const calc::Evaluation &analysis, QWidget *parent = nullptr);
    ~EvaluationBox() override;

private:
    void copySummary();

    std::unique_ptr<Ui::EvaluationBox> m_ui;
    QString m_summary;
};
