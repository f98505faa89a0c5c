// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

class MainWindow;
class StartScreen;

// The program as it runs: the start-up screen first, then, when its time is
// up and the screen is deleted, the main window, which lives until the
// program ends.
class Program : public QObject
{
    Q_OBJECT

public:
    // Shows the start-up screen; needs the fonts set up (toolkit::prepareFonts).
    Program();
    ~Program() override;

    MainWindow *mainWindow() const { return m_main.get(); }

private:
    void openMainWindow();

    std::unique_ptr<StartScreen> m_start;
    std::unique_ptr<MainWindow> m_main;
};
