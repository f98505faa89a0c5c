// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/writing/convert.h"
#include "image/writing/image_copy.h"
#include "image/writing/mend.h"

#include <QLocale>
#include <QString>

#include <vector>

// The German texts of mending and converting an image: one row per planned
// change (recorded -> new), one sentence per refusal, the names proposed for
// the new file and the messages after writing.
namespace image {

struct PlanRow
{
    QString field;
    QString place; // where in the file, for a field written there
    QString before;
    QString after;
};

// One row as a line: "field: before → after".
QString rowLine(const PlanRow &row);

std::vector<PlanRow> mendRows(const MendPlan &plan, const QLocale &locale = QLocale());
QString mendRefusalSentence(const MendRefusal &refusal, const MendPlan &plan,
                            const QLocale &locale = QLocale());
// What the plan does as a whole: how many fields change, or that none does.
QString mendSummary(const MendPlan &plan);
// Where a VHD's footer got its cylinders from the disk's size, or nothing.
QString derivedCylindersNote(const MendPlan &plan, const QLocale &locale = QLocale());

// What the conversion does as a whole: the new file's look, or that nothing is written.
QString conversionSummary(const ConvertPlan &plan);
std::vector<PlanRow> conversionRows(const ConvertPlan &plan, const QLocale &locale = QLocale());
QString conversionRefusalSentence(const ConvertRefusal &refusal, const QLocale &locale = QLocale());
// A VHD that QEMU would read as another size than its disk, or nothing.
QString qemuSizeNote(const ConvertPlan &plan, const QLocale &locale = QLocale());
QString qemuSizeNote(const MendPlan &plan, const QLocale &locale = QLocale());
// Where the disk is padded so that every reader of a VHD reads all of it, or nothing.
QString wholeNote(const ConvertPlan &plan, const QLocale &locale = QLocale());
QString wholeNote(const MendPlan &plan, const QLocale &locale = QLocale());
// Every note of a plan, as the box, the command line and the message after
// writing give them.
QStringList planNotes(const ConvertPlan &plan, const QLocale &locale = QLocale());
QStringList planNotes(const MendPlan &plan, const QLocale &locale = QLocale());

// For the box over the calculator's fields: which field values the plan
// uses and for what, named as "Köpfe 16 aus den Feldern".
QString fieldsUsedSentence(const MendPlan &plan);
QString fieldsUsedSentence(const ConvertPlan &plan);
// For the box: the field or option that resolves a refusal, or nothing
// where no choice in the box or the fields would (or the sentence names it).
QString mendStep(const MendRefusal &refusal);
QString conversionStep(const ConvertRefusal &refusal, const ConvertPlan &plan);

// Beside the original: disk-255-63.img for a new geometry; disk.vhd (or
// disk.img) for a conversion, disk-987-16-63.img where it is padded.
QString proposedMendName(const QString &original, const calc::WholeGeometry &geometry);
QString proposedConversionName(const QString &original, const ConvertPlan &plan);

// What was written and what changed, or why nothing was.
QString mendedSentence(const QString &target, const MendPlan &plan, const CopyResult &result,
                       const QLocale &locale = QLocale());
QString convertedSentence(const QString &target, const ConvertPlan &plan, const CopyResult &result,
                          const QLocale &locale = QLocale());
QString copyErrorText(const QString &target, const CopyResult &result,
                      const QLocale &locale = QLocale());

} // namespace image
