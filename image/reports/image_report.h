// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/inspection.h"

#include "calc/report_row.h"

#include <QLocale>
#include <QString>

#include <vector>

// The German texts of the image box: the rows of an inspection, one
// sentence per finding, the messages of opening. Numbers are
// grouped for reading; C/H/S triples are written plainly ("1024/16/63").
namespace image {

std::vector<calc::ReportRow> report(const QString &path, const Inspection &inspection,
                                    const QLocale &locale = QLocale());

QString findingSentence(const Finding &finding, const Inspection &inspection,
                        const QLocale &locale = QLocale());
QString geometrySourceLabel(const RecordedGeometry &geometry);
// A row of the box's list of geometries to take: source and geometry as offered.
QString geometryChoiceText(const RecordedGeometry &geometry);
QString geometryText(const calc::WholeGeometry &geometry);
QString formatText(const Inspection &inspection);
// A GPT type GUID as people write it: "C12A7328-F81F-11D2-BA4B-00A0C93EC93B".
QString guidText(const Guid &guid);

// A name read from a file (a parent or backing file) as it may be shown:
// control, format and bidirectional characters, which could hide or reorder
// what follows ("\u202Egpj.exe" reads "exe.jpg"), and unpaired surrogates
// are written as "<U+202E>".
QString visibleName(const QString &name);

QString openErrorText(const QString &path, OpenError error, int systemError);

} // namespace image
