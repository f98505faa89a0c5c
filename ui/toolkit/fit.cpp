// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/fit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>

namespace toolkit {

void fitCaptions(QWidget *form)
{
    const auto children = form->findChildren<QWidget *>();
    for (QWidget *child : children) {
        QSize needed;
        auto *label = qobject_cast<QLabel *>(child);
        if (label && !label->pixmap().isNull())
            continue; // a picture keeps its designed size and scales to it
        if (label && label->wordWrap())
            needed = QSize(label->width(), label->heightForWidth(label->width()));
        else if (label || qobject_cast<QAbstractButton *>(child))
            needed = child->sizeHint();
        else if (qobject_cast<QGroupBox *>(child))
            needed = child->minimumSizeHint(); // the caption's width
        if (needed.isValid())
            child->resize(child->size().expandedTo(needed));
    }
}

void holdEveryControl(QWidget *window)
{
    constexpr int Margin = 8;
    QRect controls;
    const auto children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *child : children)
        controls |= child->geometry();
    const QSize needed(controls.right() + 1 + Margin, controls.bottom() + 1 + Margin);
    if (controls.isValid() && !window->rect().contains(controls))
        window->setFixedSize(window->size().expandedTo(needed));
}

void fitIntoScreen(QWidget *box, const QWidget *parent)
{
    if (const QScreen *screen = parent ? parent->screen() : nullptr)
        box->resize(box->size().boundedTo(screen->availableGeometry().size() * 9 / 10));
}

} // namespace toolkit
