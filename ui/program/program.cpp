// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program/program.h"

#include "cli/cli.h"
#include "ui/main_window/main_window.h"
#include "ui/start_screen/start_screen.h"

#include <QFont>

Program::Program()
    : m_start(std::make_unique<StartScreen>())
{
    // Queued, so that the screen is deleted outside its own signal.
    connect(m_start.get(), &StartScreen::timeUp, this, &Program::openMainWindow,
            Qt::QueuedConnection);
}

Program::~Program() = default;

void Program::openMainWindow()
{
    // The screen is not shown again: its window, pictures and fonts go before
    // the main window is made, which takes up the memory they leave. Qt's font
    // cache would keep the name's face (file, tables and glyphs) for minutes;
    // the main window's faces are looked up again on its first paint.
    m_start.reset();
    QFont::cleanup();
    // The start-up screen shows none of Qt's own texts; the main window and
    // its boxes do (buttons, context menus), in German whatever the locale.
    cli::useGermanQtTexts();
    m_main = std::make_unique<MainWindow>();
    m_main->show();
}
