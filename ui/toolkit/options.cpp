// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/options.h"

#include <QRadioButton>

namespace toolkit {

namespace {

void keepTabStopOn(QRadioButton *selected)
{
    const auto siblings
        = selected->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
    for (QRadioButton *option : siblings) {
        if (!option->autoExclusive())
            continue;
        const Qt::FocusPolicy policy = option->focusPolicy();
        option->setFocusPolicy(option == selected ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                  : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

} // namespace

void tabToSelectedOptions(QWidget *form)
{
    const auto options = form->findChildren<QRadioButton *>();
    for (QRadioButton *option : options) {
        if (option->isChecked())
            keepTabStopOn(option);
        QObject::connect(option, &QRadioButton::toggled, option, [option](bool on) {
            if (on)
                keepTabStopOn(option);
        });
    }
}

} // namespace toolkit
