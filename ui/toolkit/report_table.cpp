// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_table.h"

#include <QHeaderView>
#include <QTableWidget>

namespace toolkit {

void showReport(QTableWidget *table, const std::vector<calc::ReportRow> &rows)
{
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
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                     &QTableView::resizeRowsToContents, Qt::QueuedConnection);
    table->resizeRowsToContents();
    table->setCurrentCell(-1, -1);
}

} // namespace toolkit
