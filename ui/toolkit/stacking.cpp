// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/stacking.h"

#include <QWidget>
#include <QWindow>

namespace toolkit {

void stayOnTop(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    if (!handle || !window->isVisible())
        return;
    // Changed on the live window: QWidget::setWindowFlags would hide and
    // re-create it. On X11 Qt tells the window manager by _NET_WM_STATE_ABOVE.
    const Qt::WindowFlags flags = window->windowFlags() | Qt::WindowStaysOnTopHint;
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
}

} // namespace toolkit
