// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class start;
}

// Ticks of the start-up screen's timer since the program started; never reset.
extern int StartZaehler;

// The borderless screen that begins the program: name, version and pictures,
// centred and above every other window. At its third tick it closes and says
// that its time is up; whoever started the program then opens the main window.
class StartScreen : public QWidget
{
    Q_OBJECT

public:
    // Loads and shows the screen, and starts its timer.
    explicit StartScreen(QWidget *parent = nullptr);
    ~StartScreen() override;

    // One tick of the timer: counts, and at the third closes the screen.
    void tick();

Q_SIGNALS:
    // Once, when the screen has closed at its third tick.
    void timeUp();

private:
    void applyDesign();
    void load();
    void keepVersionClearOfName();
    void unload();

    std::unique_ptr<Ui::start> m_ui;
    QTimer m_Zeit1{this};
};
