// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/emulators.h"

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class EmulatorBox;
}

// "Für Emulatoren": for one geometry, the exact lines each emulator reads,
// one table row per emulator with its verdict. The image the lines name is
// in a path field at the top; when the file exists, its format and size are
// read from it and every row follows them. "Kopieren" (and Ctrl+C in the
// table) puts the chosen row's lines on the clipboard.
class EmulatorBox : public QDialog
{
    Q_OBJECT

public:
    EmulatorBox(const calc::WholeGeometry &geometry, const QString &imagePath,
                QWidget *parent = nullptr);
    ~EmulatorBox() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareTable();
    void connectControls();
    calc::EmulatorImage readImage();
    void fillTable();
    void fitLinesColumn();
    void browse();
    void copySelected();

    std::unique_ptr<Ui::EmulatorBox> m_ui;
    calc::WholeGeometry m_geometry;
    std::vector<calc::EmulatorRow> m_rows;
};
