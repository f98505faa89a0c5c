// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace toolkit {

// Widens and heightens, from their designed top-left corner, the captioned
// controls of form (labels, buttons, frames) whose caption needs more room in
// the font actually used than the design gives them. Nothing ever shrinks.
void fitCaptions(QWidget *form);

// Enlarges a fixed-size window whose client area, as designed, cuts off one of
// its controls, so that every control is shown whole with a margin below and
// to the right. Nothing ever shrinks.
void holdEveryControl(QWidget *window);

// Shrinks a box that is larger than nine tenths of its parent's screen to
// that size, so that all of it can be seen.
void fitIntoScreen(QWidget *box, const QWidget *parent);

} // namespace toolkit
