// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/inspection.h"
#include "image/reports/image_report.h"

#include <QString>

// The English identifiers `orbek-prk info --json` gives the image model's
// kinds: one switch over each enum, so that a new kind cannot go without one.
namespace cli {

QString formatId(image::Format value);
QString geometrySourceId(image::GeometrySource value);
QString fileSystemId(image::FileSystem value);
QString severityId(image::Severity severity);
QString findingKindId(image::FindingKind value);
QString openErrorId(image::OpenError value);

} // namespace cli
