// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/evaluation_box/evaluation_box.h"
#include "ui_evaluation_box.h"

#include "ui/toolkit/fit.h"
#include "ui/toolkit/report_table.h"

#include <QClipboard>
#include <QGuiApplication>

EvaluationBox::EvaluationBox(const calc::Evaluation &analysis, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::EvaluationBox>())
    , m_summary(calc::summaryLine(analysis))
{
    m_ui->setupUi(this);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->copyButton, &QPushButton::clicked, this, &EvaluationBox::copySummary);
    toolkit::showReport(m_ui->table, calc::report(analysis));
    toolkit::fitIntoScreen(this, parent);
    toolkit::fitHeightToRows(this, m_ui->table);
}

EvaluationBox::~EvaluationBox() = default;

void EvaluationBox::copySummary()
{
    QGuiApplication::clipboard()->setText(m_summary);
    m_ui->status->setText(QStringLiteral("In die Zwischenablage kopiert: %1").arg(m_summary));
    // The line under the table makes the box taller, rather than cut the last row.
    m_ui->status->show();
    toolkit::fitHeightToRowsNow(this, m_ui->table);
}
