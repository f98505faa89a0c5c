// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

class MainWindow;

namespace Ui {
class start;
}

// Ticks of the start-up screen's timer since the program started; never reset.
extern int StartZaehler;

// The borderless screen that begins the program: name, version and pictures,
// centred and above every other window. At its third tick it closes and opens
// the main window, which it then keeps.
class StartScreen : public QWidget
{
    Q_OBJECT

public:
    // Loads and shows the screen, and starts its timer.
    explicit StartScreen(QWidget *parent = nullptr);
    ~StartScreen() override;

    // One tick of the timer: counts, and at the third hands over to the main window.
    void tick();

private:
    void applyDesign();
    void load();
    void keepVersionClearOfName();
    void unload();
    void showMain();

    std::unique_ptr<Ui::start> m_ui;
    QTimer m_Zeit1{this};
    std::unique_ptr<MainWindow> m_main;
};
