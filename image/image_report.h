// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "byte_source.h"
#include "image_writer.h"
#include "inspection.h"

#include <evaluation_report.h>

#include <QLocale>
#include <QString>

#include <vector>

// The German texts of the two image boxes: the rows of an inspection, one
// sentence per finding, the messages of opening and writing. Numbers are
// grouped for reading; C/H/S triples are written plainly ("1024/16/63").
namespace image {

std::vector<calc::ReportRow> report(const QString &path, const Inspection &inspection,
                                    const QLocale &locale = QLocale());

QString findingSentence(const Finding &finding, const Inspection &inspection,
                        const QLocale &locale = QLocale());
QString geometrySourceLabel(const RecordedGeometry &geometry);
QString geometryText(const calc::WholeGeometry &geometry);
QString formatText(const Inspection &inspection);

// A count grouped for reading, with " Byte"; a field's value as 0x0000ABCD.
QString grouped(std::uint64_t value, const QLocale &locale = QLocale());
QString bytesText(std::uint64_t value, const QLocale &locale = QLocale());
QString hexText(std::uint64_t value);
QString imageFormatText(ImageFormat format); // "Rohabbild", "VHD mit fester Größe", ...

QString openErrorText(const QString &path, OpenError error, int systemError);

// What was written ("… angelegt: …"), or why not.
QString writtenSentence(const WriteRequest &request, const WriteResult &result,
                        const QLocale &locale = QLocale());
QString writeErrorText(const WriteRequest &request, const WriteResult &result,
                       const QLocale &locale = QLocale());
// The question the box asks before a VHD gets a footer geometry other than
// the one in the fields (when fitsVhdFooter() is false).
QString derivedGeometryQuestion(const calc::WholeGeometry &geometry,
                                const QLocale &locale = QLocale());

} // namespace image
