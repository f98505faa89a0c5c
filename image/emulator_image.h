// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/inspection.h"

#include "calc/emulators.h"

#include <QString>

#include <optional>

// The image the emulators' lines name, as far as the file tells: the
// "Für Emulatoren" box and `orbek-prk emulators --image` read it the same way.
namespace image {

// What the file tells, before it is worded (image/reports/emulator_image_report.h).
struct EmulatorImageFile
{
    calc::EmulatorImage image; // raw where the file is not there or cannot be read
    bool exists = false;
    bool formatNamed = false; // the lines name the image's format
    FileInspection read{};    // of a file that exists
};

EmulatorImageFile inspectEmulatorImage(const QString &path);

struct EmulatorImageReading
{
    calc::EmulatorImage image;        // raw where the file is not there or cannot be read
    QString summary;                  // German: its format and size, or why raw is assumed
    std::optional<QString> failure{}; // why an existing file could not be read
};

// Where no image was opened or written yet: a name in the home folder (on
// Windows the Documents folder), as the system writes names.
QString placeholderImagePath(const calc::WholeGeometry &geometry);

} // namespace image
