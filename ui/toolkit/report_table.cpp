// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/report_table.h"

#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

namespace toolkit {

namespace {

void fitNow(QWidget *box, QTableView *table, bool growOnly = false)
{
    table->resizeRowsToContents();
    const QScrollBar *across = table->horizontalScrollBar();
    const int rows = table->verticalHeader()->length() + table->horizontalHeader()->height()
                     + 2 * table->frameWidth() + (across->isVisible() ? across->height() : 0);
    int height = box->height() + rows - table->height();
    // Wrapped labels need their lines at this width, which the layout's
    // minimum does not count: the layout's height for the width, the table's
    // rows instead of its own hint.
    if (const QLayout *layout = box->layout(); layout && layout->hasHeightForWidth())
        height = std::max(height, layout->totalHeightForWidth(box->width())
                                      - table->sizeHint().height()
                                      + std::max(rows, table->minimumSizeHint().height()));
    if (const QScreen *screen = box->screen()) {
        // Within the screen with its frame (before the window manager has
        // framed it, as much as a caption and borders take).
        constexpr int UnframedAllowance = 32;
        const int frame
            = std::max(box->frameGeometry().height() - box->height(), UnframedAllowance);
        height = std::min(height, screen->availableGeometry().height() - frame);
    }
    if (growOnly)
        height = std::max(height, box->height());
    box->resize(box->width(), std::max(height, box->minimumSizeHint().height()));
}

// Fits the box's height the first time it is shown.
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
        // Shown, the box and its table have their sizes; not yet mapped, the
        // box can change its height without moving (the window manager has
        // not framed it yet).
        if (event->type() == QEvent::Show) {
            fitNow(static_cast<QWidget *>(watched), m_table);
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QTableView *m_table;
};

// The words of label in lines no wider than width, where words allow it.
QString wrapped(const QString &label, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    for (const QString &word : label.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = lines.isEmpty() ? word : lines.last() + u' ' + word;
        if (!lines.isEmpty() && metrics.horizontalAdvance(longer) <= width)
            lines.last() = longer;
        else
            lines << word;
    }
    return lines.join(u'\n');
}

void setWrappedLabels(QTableWidget *table, const QStringList &labels)
{
    const QHeaderView *header = table->horizontalHeader();
    const QFontMetrics metrics(header->font());
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
                       + 2 * metrics.horizontalAdvance(u' ');
    for (int column = 0; column < labels.size() && column < table->columnCount(); ++column) {
        const QString text
            = wrapped(labels.at(column), metrics, header->sectionSize(column) - margin);
        QTableWidgetItem *item = table->horizontalHeaderItem(column);
        if (item && item->text() == text)
            continue;
        item = new QTableWidgetItem(text);
        item->setData(Qt::AccessibleTextRole, labels.at(column)); // read as one line
        table->setHorizontalHeaderItem(column, item);
    }
}

} // namespace

void wrapHeaderLabels(QTableWidget *table, const QStringList &labels)
{
    QHeaderView *header = table->horizontalHeader();
    const QFontMetrics metrics(header->font());
    int longestWord = 0;
    for (const QString &label : labels) {
        for (const QString &word : label.split(u' ', Qt::SkipEmptyParts))
            longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    }
    header->setMinimumSectionSize(
        longestWord + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
        + metrics.horizontalAdvance(u' '));
    table->setHorizontalHeaderLabels(labels);
    for (int column = 0; column < labels.size() && column < table->columnCount(); ++column)
        table->horizontalHeaderItem(column)->setData(Qt::AccessibleTextRole, labels.at(column));
    QObject::connect(
        header, &QHeaderView::sectionResized, table,
        [table, labels] { setWrappedLabels(table, labels); }, Qt::QueuedConnection);
}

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
    measureRowsAfterLayout(table);
    table->setCurrentCell(-1, -1);
}

void measureRowsAfterLayout(QTableView *table)
{
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                     &QTableView::resizeRowsToContents, Qt::QueuedConnection);
    table->resizeRowsToContents();
}

void fitHeightToRows(QWidget *box, QTableView *table)
{
    new FitOnShow(box, table);
}

void keepHeightFitToRows(QWidget *box, QTableView *table, Refit refit)
{
    if (refit == Refit::Always)
        fitHeightToRows(box, table);
    const auto again = [box, table, refit] {
        if (!box->isVisible())
            return;
        if (box->layout())
            box->layout()->activate();
        fitNow(box, table, refit == Refit::GrowOnly);
    };
    QObject::connect(table->verticalHeader(), &QHeaderView::sectionResized, box, again,
                     Qt::QueuedConnection);
    QObject::connect(table->verticalHeader(), &QHeaderView::sectionCountChanged, box, again,
                     Qt::QueuedConnection);
}

void fitHeightToRowsNow(QWidget *box, QTableView *table)
{
    if (box->layout())
        box->layout()->activate(); // the table's height after what changed
    fitNow(box, table);
}

} // namespace toolkit
