// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace toolkit {

// A modal message box over parent; returns when the user has closed it.
// calc::MessageStyleCritical shows the critical (stop) icon; every style has
// a single OK button.
void showMessageBox(QWidget *parent, const QString &text, int style, const QString &title);

} // namespace toolkit
