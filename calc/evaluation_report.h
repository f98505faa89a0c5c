// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/evaluation.h"
#include "calc/report_row.h"

#include <QLocale>
#include <QString>

#include <vector>

// The evaluation put into German words for the "Auswertung" box and the clipboard.
namespace calc {

// A limit's name with the size it is known by, in the locale: "BIOS mit 4095
// Zylindern (2,1 GB)" in German.
QString limitName(const Limit &limit, const QLocale &locale = QLocale());

std::vector<ReportRow> report(const Evaluation &analysis, const QLocale &locale = QLocale());

// One line for the clipboard: geometry, sectors, bytes and MiB (the main
// window's megabytes), in numbers the program reads back.
QString summaryLine(const Evaluation &analysis, const QLocale &locale = QLocale());

} // namespace calc
