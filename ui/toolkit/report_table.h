// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report_row.h"

#include <vector>

class QTableWidget;

namespace toolkit {

// Fills a two-column, read-only table with report rows: a heading row spans
// both columns in bold; values wrap and the rows take their height.
void showReport(QTableWidget *table, const std::vector<calc::ReportRow> &rows);

} // namespace toolkit
