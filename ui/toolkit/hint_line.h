// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QLabel;
class QWidget;

namespace toolkit {

// A line that shows the hint of the control under the mouse, and of the
// control that takes the focus (a keyboard user reads the hint too; an option
// shows its frame's). The hints are the controls' "hint" properties, set in
// their form; a control without one leaves the line as it is.
class HintLine : public QObject
{
    Q_OBJECT

public:
    // Watches every control below form that has a hint; line shows them.
    HintLine(QLabel *line, QWidget *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showHintOf(QWidget *widget, const QPoint &pos);
    void showFocusHint(QWidget *widget);

    QLabel *m_line;
};

} // namespace toolkit
