// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/calculator_view.h"
#include "calc/disk.h"

#include <QMainWindow>

#include <memory>

class QLineEdit;
class QRadioButton;

namespace Ui {
class Main;
}

// The program's working window: five value fields, the calculation mode and
// the capacity unit, "Berechnen" and "Ende", the menus and a hint line.
// It is the calculator view the calculation reads and writes; the fields,
// their colours and the two option groups are all the program's state.
class MainWindow : public QMainWindow, public calc::CalculatorView
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QString fieldCaption(calc::Field field) const override;
    QString fieldText(calc::Field field) const override;
    void setFieldText(calc::Field field, const QString &text) override;
    void setFieldColour(calc::Field field, calc::TextColour colour) override;
    bool isSelected(calc::Option option) const override;
    void showMessage(const QString &text, int style, const QString &title) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void applyDesign();
    void applyColours();
    void installHints();
    void connectCommands();
    void load();
    void showAbout();
    void showEvaluation();
    void suggestGeometry();
    void chooseDrive();
    void openImage();
    void rememberWritten(const QString &path); // a mended or converted copy, for the emulators
    void showEmulators();
    void calculateCapacity(const calc::WholeGeometry &geometry);

    QLineEdit *field(calc::Field field) const;
    QRadioButton *option(calc::Option option) const;

    std::unique_ptr<Ui::Main> m_ui;
    QString m_openedImage; // never the target of "Abbild anlegen"
    QString m_imagePath;   // the last image opened or written, for the emulators' lines
};
