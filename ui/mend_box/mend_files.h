// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/calculator_view.h"

#include <QString>

class QWidget;

// The two commands that write a mended copy of an image: the image chosen
// (or the one given), opened read-only; the box with the plan; the new
// file's name, proposed beside the original; the copy with progress and
// "Abbrechen"; a message that says what was written and what changed.
namespace mend_files {

// "Geometrie ins Abbild schreiben...": the heads and sectors in the fields
// (and the cylinders, for a VHD's footer). Gives the file written, or nothing.
QString writeGeometry(QWidget *parent, const calc::CalculatorView &view, QString path = {});

// "Abbild umwandeln...": another format, padded to the fields' cylinders or
// to whole cylinders of the image's own geometry. Gives the file written.
QString convertImage(QWidget *parent, const calc::CalculatorView &view, QString path = {});

} // namespace mend_files
