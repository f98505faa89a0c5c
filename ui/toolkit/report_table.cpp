// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_table.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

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
    // Wrapped values take the height of their lines at the column's width.
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                     &QTableView::resizeRowsToContents);
    table->resizeRowsToContents();
    // Once the box is shown, the columns have their final widths.
    QTimer::singleShot(0, table, &QTableView::resizeRowsToContents);
    table->setCurrentCell(-1, -1);
}

} // namespace toolkit
