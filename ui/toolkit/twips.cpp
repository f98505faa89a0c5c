// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace toolkit {
namespace {

// The frame the design's outer sizes include: 4 px borders, an 18 px caption
// and a 19 px menu bar.
constexpr int BorderTwips = 60;
constexpr int CaptionTwips = 270;
constexpr int MenuBarTwips = 285;

} // namespace

QSize screenSizeTwips()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->geometry().size() : QSize(640, 480);
    return pixels * TwipsPerPixel;
}

QPoint centredPosition(QSize outerTwips)
{
    const QSize screen = screenSizeTwips();
    return {twipsToPixels((screen.width() - outerTwips.width()) / 2),
            twipsToPixels((screen.height() - outerTwips.height()) / 2)};
}

QSize clientSizeTwips(QSize outerTwips, bool hasMenuBar)
{
    return {outerTwips.width() - 2 * BorderTwips,
            outerTwips.height() - 2 * BorderTwips - CaptionTwips - (hasMenuBar ? MenuBarTwips : 0)};
}

} // namespace toolkit
