// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QWidget;

namespace toolkit {

// Lets the window's shortcuts win over the text fields below form: a line
// edit takes some of them for itself (on X11, Ctrl+E moves to the end of the
// line), so that they would do nothing while a field has the focus.
class FieldShortcuts : public QObject
{
    Q_OBJECT

public:
    FieldShortcuts(QWidget *form, const QList<QKeySequence> &windowShortcuts);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QKeySequence> m_shortcuts;
};

} // namespace toolkit
