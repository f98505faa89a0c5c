// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_table.h"

#include <QEvent>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace toolkit {

namespace {

void fitNow(QWidget *box, QTableView *table)
{
    table->resizeRowsToContents();
    const QScrollBar *across = table->horizontalScrollBar();
    const int rows = table->verticalHeader()->length() + table->horizontalHeader()->height()
                     + 2 * table->frameWidth() + (across->isVisible() ? across->height() : 0);
    int height = box->height() + rows - table->height();
    if (const QScreen *screen = box->screen())
        height = std::min(height, screen->availableGeometry().height() * 9 / 10);
    box->resize(box->width(), std::max(height, box->minimumSizeHint().height()));
}

// Fits the box's height the first time it is shown, after the header has
// given its sections their widths.
class FitOnShow : public QObject
{
public:
    FitOnShow(QWidget *box, QTableView *table)
        : QObject(box)
        , m_table(table)
    {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *box = static_cast<QWidget *>(watched);
            QTimer::singleShot(0, box, [box, table = m_table] { fitNow(box, table); });
            box->removeEventFilter(this);
        }
        return false;
    }

private:
    QTableView *m_table;
};

} // namespace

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

void fitHeightToRows(QWidget *box, QTableView *table)
{
    new FitOnShow(box, table);
}

} // namespace toolkit
