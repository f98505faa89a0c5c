// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace toolkit {

// Style 16: the critical (stop) icon and a single OK button.
inline constexpr int MessageBoxCritical = 16;

// A modal message box over parent; returns when the user has closed it.
void showMessageBox(QWidget *parent, const QString &text, int style, const QString &title);

} // namespace toolkit
