// SPDX-License-Identifier: GPL-3.0-or-later
#include "evaluation_box.h"
#include "ui_evaluation_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

EvaluationBox::EvaluationBox(const calc::Evaluation &analysis, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::EvaluationBox>())
    , m_summary(calc::summaryLine(analysis))
{
    m_ui->setupUi(this);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->copyButton, &QPushButton::clicked, this, &EvaluationBox::copySummary);
    fillTable(calc::report(analysis));
    if (const QScreen *screen = parent ? parent->screen() : nullptr)
        resize(size().boundedTo(screen->availableGeometry().size() * 9 / 10));
}

EvaluationBox::~EvaluationBox() = default;

void EvaluationBox::fillTable(const std::vector<calc::ReportRow> &rows)
{
    QTableWidget *table = m_ui->table;
    table->setRowCount(int(rows.size()));
    QFont headingFont = table->font();
    headingFont.setBold(true);
    for (int i = 0; i < int(rows.size()); ++i) {
        const calc::ReportRow &row = rows[std::size_t(i)];
        auto *label = new QTableWidgetItem(row.label);
        table->setItem(i, 0, label);
        if (row.heading) {
            label->setFont(headingFont);
            table->setSpan(i, 0, 1, 2);
        } else {
            table->setItem(i, 1, new QTableWidgetItem(row.value));
        }
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Wrapped values take the height of their lines at the column's width, once
    // the header has laid out all its sections (during its layout a row would
    // be measured against a column width that is about to change).
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
            &QTableView::resizeRowsToContents, Qt::QueuedConnection);
    table->resizeRowsToContents();
    table->setCurrentCell(-1, -1);
}

void EvaluationBox::copySummary()
{
    QGuiApplication::clipboard()->setText(m_summary);
    m_ui->status->setText(QStringLiteral("In die Zwischenablage kopiert: %1").arg(m_summary));
}
