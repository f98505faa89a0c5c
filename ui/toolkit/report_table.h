// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/report_row.h"

#include <QStringList>

#include <vector>

class QTableView;
class QTableWidget;
class QWidget;

namespace toolkit {

// Fills a two-column, read-only table with report rows: a heading row spans
// both columns in bold; values wrap and the rows take their height.
void showReport(QTableWidget *table, const std::vector<calc::ReportRow> &rows);

// Rows as high as their wrapped text, measured again whenever a column's
// width has changed, once the header has laid out all its sections (during
// its layout a row would be measured against a width about to change).
void measureRowsAfterLayout(QTableView *table);

// Once box is shown and its table's rows have their heights, makes the box as
// tall as the rows need (no empty area below them), within the screen with
// the box's frame; the table scrolls beyond that.
void fitHeightToRows(QWidget *box, QTableView *table);
// The same at once, for a box already shown whose other contents grew.
void fitHeightToRowsNow(QWidget *box, QTableView *table);
// fitHeightToRows, and again whenever the rows change their number or height
// while the box is shown (a plan made anew); GrowOnly keeps the designed
// height as the least and never shrinks (a table refilled as the user types).
enum class Refit { Always, GrowOnly };
void keepHeightFitToRows(QWidget *box, QTableView *table, Refit refit = Refit::Always);

// Column headers that break between words onto further lines when their
// column is too narrow for them, at any scale; no column gets narrower than
// the longest word of its header (the table scrolls instead).
void wrapHeaderLabels(QTableWidget *table, const QStringList &labels);

} // namespace toolkit
