// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace toolkit {

void fitCaptions(QWidget *form)
{
    const auto children = form->findChildren<QWidget *>();
    for (QWidget *child : children) {
        QSize needed;
        const auto *label = qobject_cast<QLabel *>(child);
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

} // namespace toolkit
