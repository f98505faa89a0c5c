// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/calculator_view.h"

namespace calc {

// Computes the one quantity the selected mode names from the other three
// (512-byte sectors; a megabyte is 1024 x 1024 bytes), writes it back through
// the view in the result colour, and reports the first input failure in a
// message box. Failures after all inputs are read are skipped silently.
void Berechnen(CalculatorView &view);

} // namespace calc
