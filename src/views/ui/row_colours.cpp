/*
 * Chooses list row colours from the application palette read at each call: a fixed stripe on light
 * palettes, a mixed stripe on dark ones, and black or white text on marks by contrast ratio.
 */
#include "views/ui/row_colours.h"

#include "views/page_colours.h"
#include "views/ui/desktop_colour_scheme.h"

#include <QApplication>
#include <QPalette>

QColor OddRowBackground() {
    const QPalette palette = QApplication::palette();
    if (!IsDarkPalette(palette))
        return QColor::fromRgb(kOddRowBackground);
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // Seven per cent of the way to the text colour: visible as a stripe, far from the text.
    const auto mix = [](int from, int to) {
        // With base 30 and text 230, the result is 30 + 200 * 7 / 100 = 44; integer division
        // truncates.
        return from + (to - from) * 7 / 100;
    };
    return QColor(mix(base.red(), text.red()), mix(base.green(), text.green()),
                  mix(base.blue(), text.blue()));
}

QColor TextOnMark(const QColor& mark) {
    const PageColour colour{mark.red(), mark.green(), mark.blue()};
    const double onBlack = ContrastRatio(colour, PageColour{0, 0, 0});
    const double onWhite = ContrastRatio(colour, PageColour{255, 255, 255});
    // On a tie, black is chosen.
    return onBlack >= onWhite ? QColor(Qt::black) : QColor(Qt::white);
}
