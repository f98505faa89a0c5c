// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/hint_line.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace toolkit {

namespace {
const char *const HintProperty = "hint";
} // namespace

HintLine::HintLine(QLabel *line, QWidget *form)
    : QObject(form)
    , m_line(line)
{
    const auto widgets = form->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->property(HintProperty).isValid()) {
            widget->setMouseTracking(true);
            widget->installEventFilter(this);
        }
    }
}

bool HintLine::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (auto *widget = qobject_cast<QWidget *>(watched))
            showHintOf(widget, static_cast<QMouseEvent *>(event)->position().toPoint());
    }
    return false;
}

// Only a widget's own surface shows its hint: a move over a child that does
// not track the mouse reaches its parent, and there it leaves the hint alone.
void HintLine::showHintOf(QWidget *widget, const QPoint &pos)
{
    if (qobject_cast<QLineEdit *>(widget) || !widget->childAt(pos))
        m_line->setText(widget->property(HintProperty).toString());
}

} // namespace toolkit
