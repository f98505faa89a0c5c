// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/message_box.h"

#include "calc/calculator_view.h"

#include <QMessageBox>

namespace toolkit {

void showMessageBox(QWidget *parent, const QString &text, int style, const QString &title)
{
    const auto icon
        = style == calc::MessageStyleCritical ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace toolkit
