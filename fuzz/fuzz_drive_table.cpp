// SPDX-License-Identifier: GPL-3.0-or-later
// Reading any text as a drive table, and searching it with any query: every
// row read has its geometry within the table's limits and a source, its words
// are written without a fault, and what the search finds matches the query.
#include "calc/drive_tables.h"
#include "calc/drive_tables_report.h"
#include "fuzz_checks.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QLocale &locale = fuzzLocale(data[0]);
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // The query up to the first line break, the table after it.
    const qsizetype split = input.indexOf('\n');
    const QString query = QString::fromUtf8(split < 0 ? input : input.left(split));
    const QByteArray table = split < 0 ? QByteArray() : input.mid(split + 1);

    const calc::DriveTables read = calc::readDriveTable(QStringLiteral("fuzz"), table);
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
        const calc::DriveRow &row = read.rows[i];
        if (row.source.isEmpty() || (row.model.isEmpty() && !row.biosType))
            broken("a row without a source or a name", row.source);
        const auto &g = row.geometry;
        if (g.cylinders < 1 || g.cylinders > calc::MaxTableCylinders || g.heads < 1
            || g.heads > calc::MaxTableHeadsOrSectors || g.sectors < 1
            || g.sectors > calc::MaxTableHeadsOrSectors)
            broken("a geometry past the table's limits", row.source);
        if (calc::capacityBytes(row) != std::uint64_t(g.cylinders) * g.heads * g.sectors * 512)
            broken("C x H x S x 512 is not exact", row.source);
        const calc::DriveText text = calc::driveText(read.rows, i, locale);
        if (text.cylinders != QString::number(g.cylinders))
            broken("the cylinders are written otherwise", text.cylinders);
    }
    for (const calc::TableProblem &problem : read.problems)
        (void)calc::problemText(problem);
    const calc::DriveQuery parsed = calc::readDriveQuery(query, locale);
    for (std::size_t index : calc::findDrives(read.rows, query, locale)) {
        if (index >= read.rows.size() || !calc::driveMatches(read.rows[index], parsed))
            broken("the search found a row that does not match", query);
    }
    return 0;
}
