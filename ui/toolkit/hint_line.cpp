// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/hint_line.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace toolkit {

namespace {

const char *const HintProperty = "hint";

// Moved there by Tab, Shift+Tab or an access key; the focus a window gives
// its first control when it opens leaves the line alone.
bool byKeyboard(const QEvent *event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
           || reason == Qt::ShortcutFocusReason;
}

} // namespace

HintLine::HintLine(QLabel *line, QWidget *form)
    : QObject(form)
    , m_line(line)
{
    const auto widgets = form->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const bool hinted = widget->property(HintProperty).isValid();
        if (hinted)
            widget->setMouseTracking(true);
        if (hinted || widget->focusPolicy() != Qt::NoFocus)
            widget->installEventFilter(this);
    }
}

bool HintLine::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && event->type() == QEvent::MouseMove && widget->property(HintProperty).isValid())
        showHintOf(widget, static_cast<QMouseEvent *>(event)->position().toPoint());
    else if (widget && event->type() == QEvent::FocusIn && byKeyboard(event))
        showFocusHint(widget);
    return false;
}

// The focused control's own hint, else that of the frame it stands in (an
// option of a group); any other control leaves the line as it is.
void HintLine::showFocusHint(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        const QVariant hint = at->property(HintProperty);
        if (hint.isValid()) {
            m_line->setText(hint.toString());
            return;
        }
        if (at->isWindow() || !qobject_cast<QGroupBox *>(at->parentWidget()))
            return;
    }
}

// Only a widget's own surface shows its hint: a move over a child that does
// not track the mouse reaches its parent, and there it leaves the hint alone.
void HintLine::showHintOf(QWidget *widget, const QPoint &pos)
{
    if (qobject_cast<QLineEdit *>(widget) || !widget->childAt(pos))
        m_line->setText(widget->property(HintProperty).toString());
}

} // namespace toolkit
