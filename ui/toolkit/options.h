// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace toolkit {

// Makes Tab stop, in each group of options below form, on the option that is
// selected (arrow keys move within the group), as desktop users expect. Qt on
// its own stops on the first option of a group the focus has not yet visited.
void tabToSelectedOptions(QWidget *form);

} // namespace toolkit
