// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

// The windows are designed in twips (1/1440 inch). At 96 dots per inch a
// device-independent pixel is 15 twips; Qt scales pixels for the screen.
namespace toolkit {

inline constexpr int TwipsPerPixel = 15;

constexpr int twipsToPixels(int twips)
{
    return (twips + TwipsPerPixel / 2) / TwipsPerPixel;
}

constexpr QRect twipsToPixels(const QRect &twips)
{
    return {twipsToPixels(twips.x()), twipsToPixels(twips.y()), twipsToPixels(twips.width()),
            twipsToPixels(twips.height())};
}

// The primary screen's size in twips.
QSize screenSizeTwips();

// Top-left corner, in pixels, that centres a window of the given outer size.
QPoint centredPosition(QSize outerTwips);

// The designed outer size of a window minus its frame, caption and (when it
// has one) menu bar, as the design counts them: what is left for the controls.
QSize clientSizeTwips(QSize outerTwips, bool hasMenuBar);

} // namespace toolkit
