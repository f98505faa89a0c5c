// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/reports/emulator_image_report.h"

#include "image/reports/image_report.h"

#include "calc/emulators_report.h"

namespace image {

EmulatorImageReading readEmulatorImage(const QString &path)
{
    const EmulatorImageFile file = inspectEmulatorImage(path);
    EmulatorImageReading reading{file.image, {}, {}};
    if (!file.exists) {
        reading.summary = calc::rawAssumed({});
    } else if (!file.read.inspection) {
        reading.failure = openErrorText(path, file.read.error, file.read.systemError);
        reading.summary = calc::rawAssumed(*reading.failure);
    } else if (!file.formatNamed) {
        reading.summary = calc::rawAssumed(calc::formatNotNamed(formatText(*file.read.inspection)));
    } else {
        reading.summary = calc::imageSummary(file.image);
    }
    return reading;
}

} // namespace image
