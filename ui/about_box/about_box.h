// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class INFO;
}

// "Info über...": the program's name, version and a disclaimer. Made afresh
// for each showing; "Weiter" or the close box closes it.
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit AboutBox(QWidget *parent = nullptr);
    ~AboutBox() override;

private:
    void applyDesign();
    void load();

    std::unique_ptr<Ui::INFO> m_ui;
};
