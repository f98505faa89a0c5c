// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/emulator_image.h"

#include <QString>

// The image the emulators' lines name, read and worded: the "Für Emulatoren"
// box and `orbek-prk emulators --image` read it the same way.
namespace image {

EmulatorImageReading readEmulatorImage(const QString &path);

} // namespace image
