// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace toolkit {

// Keeps a shown window above all normal windows, without moving or resizing
// it. Where that cannot be done (a window not yet shown, a window system
// without such stacking), the window keeps its normal place; nothing is reported.
void stayOnTop(QWidget *window);

} // namespace toolkit
