// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/command.h"

// Each command, defined in its own file.
namespace cli {

extern const Command CalcCommand;
extern const Command SuggestCommand;
extern const Command DrivesCommand;
extern const Command EmulatorsCommand;
extern const Command InfoCommand;
extern const Command CreateCommand;
extern const Command WriteGeometryCommand;
extern const Command ConvertCommand;

} // namespace cli
