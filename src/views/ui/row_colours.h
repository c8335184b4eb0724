#pragma once

#include <QColor>
#include <QRgb>

/// Background of the odd rows of the reading lists on a light desktop.
inline constexpr QRgb kOddRowBackground = 0xFFF0F0FF; // red 240, green 240, blue 255

/// The background of the odd rows of a reading list: the light stripe above on a light
/// desktop, a stripe a little lighter than the list's own base on a dark one, so the
/// palette's light text stays readable on it. Read at each call: a switch shows at once.
[[nodiscard]] QColor OddRowBackground();

/// The text colour on a row marked with colour `mark`: black or white, whichever stands out
/// more from it. One of the two always reaches a contrast of 4.5:1, whatever the mark.
[[nodiscard]] QColor TextOnMark(const QColor& mark);
