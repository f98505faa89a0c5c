// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/command.h"
#include "image/reports/mend_report.h"
#include "image/writing/image_copy.h"

#include <functional>
#include <optional>

// What write-geometry and convert share: the image opened read-only, the
// plan shown before anything is written, the new file checked as the boxes
// check it and written through the writer's safe file.
namespace cli {

struct CopyPlan
{
    QString summary;                  // German: what the plan does as a whole
    std::vector<image::PlanRow> rows; // recorded -> new
    QStringList refusals;             // German, one sentence each
    QStringList notes;                // German: what QEMU would see
    bool writable = false;
    QJsonObject json; // the plan's figures
};

// planned: the plan for the opened image; write: its copy to the target.
Status runCopy(
    const Invocation &call, const std::function<CopyPlan(const image::FileSource &)> &planned,
    const std::function<image::CopyResult(const image::FileSource &, const QString &, bool)> &write,
    const std::function<QString(const QString &, const image::CopyResult &)> &written);

// --exact-size: a VHD keeps its disk's size, and QEMU reads less or more.
inline const QString ExactSizeHelp = QStringLiteral(
    "VHD: die genaue Größe der Platte behalten, statt sie auf ganze Zylinder der Fußzeile "
    "aufzufüllen; QEMU liest dann weniger (die letzten Sektoren fehlen ihm) oder mehr (bei "
    "fester Größe die Fußzeile als letzten Sektor, den ein Schreiben des Gasts zerstört).");

// The two positional arguments, IMAGE and NEW.
void describeCopy(QCommandLineParser &parser);

} // namespace cli
