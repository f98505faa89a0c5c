// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/emulators.h"

#include <QDialog>

#include <memory>
#include <vector>

class QThread;

namespace Ui {
class EmulatorBox;
}

// "Für Emulatoren": for one geometry, the exact lines each emulator reads,
// one table row per emulator with its verdict. The image the lines name is
// in a path field at the top; when the file exists, its format and size are
// read from it and every row follows them. "Kopieren" (and Ctrl+C in the
// table) puts the chosen row's lines on the clipboard. "Im Emulator prüfen"
// boots a probe in each installed emulator, off the GUI thread, and puts what
// the guest was told beside each row's verdict.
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
    void placeVerdicts();
    void browse();
    void copySelected();
    void startCheck();
    void showChecks();
    QString verdictText(std::size_t row) const;

    std::unique_ptr<Ui::EmulatorBox> m_ui;
    calc::WholeGeometry m_geometry;
    calc::EmulatorImage m_image;
    std::vector<calc::EmulatorRow> m_rows;
    bool m_verdictsUnder = false;           // under the lines, the box too narrow for their column
    std::vector<calc::GuestCheck> m_checks; // for m_image, shown beside the verdicts
    QThread *m_checkThread = nullptr;
};
