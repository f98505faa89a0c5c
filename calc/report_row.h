// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One row of a two-column report table, as the "Auswertung" and "Abbild"
// boxes show them; a heading row opens each section.
namespace calc {

struct ReportRow
{
    QString label;
    QString value;
    bool heading = false;
};

} // namespace calc
