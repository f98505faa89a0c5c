// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image_writer.h"

#include <QLocale>
#include <QString>

// The German messages of writing an image: what was written, why not, and
// the question before a VHD footer gets a geometry other than the one asked.
namespace image {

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
