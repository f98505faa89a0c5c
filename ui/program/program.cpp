// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program/program.h"

#include "ui/main_window/main_window.h"
#include "ui/start_screen/start_screen.h"

Program::Program()
    : m_start(std::make_unique<StartScreen>())
{
    connect(m_start.get(), &StartScreen::timeUp, this, &Program::openMainWindow);
}

Program::~Program() = default;

void Program::openMainWindow()
{
    m_main = std::make_unique<MainWindow>();
    m_main->show();
}
