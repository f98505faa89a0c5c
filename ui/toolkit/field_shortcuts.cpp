// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/field_shortcuts.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace toolkit {

FieldShortcuts::FieldShortcuts(QWidget *form, const QList<QKeySequence> &windowShortcuts)
    : QObject(form)
    , m_shortcuts(windowShortcuts)
{
    const auto fields = form->findChildren<QLineEdit *>();
    for (QLineEdit *field : fields)
        field->installEventFilter(this);
}

bool FieldShortcuts::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    // Kept from the field, the key goes on to the window's shortcut.
    const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
    return m_shortcuts.contains(pressed);
}

} // namespace toolkit
