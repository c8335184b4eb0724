#include "views/page_colours.h"

#include <algorithm>
#include <cmath>

namespace {

double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const PageColour& colour) {
    return 0.2126 * Channel(colour.red) + 0.7152 * Channel(colour.green) +
           0.0722 * Channel(colour.blue);
}

QString Css(const PageColour& colour) {
    return QStringLiteral("#%1%2%3")
        .arg(colour.red, 2, 16, QLatin1Char('0'))
        .arg(colour.green, 2, 16, QLatin1Char('0'))
        .arg(colour.blue, 2, 16, QLatin1Char('0'));
}

QString DarkStyleSheet() {
    const DarkPageColours& c = kDarkPageColours;
    // Feed markup was written for light pages: its own text colours and backgrounds would be
    // dark on dark, so they give way here; its images and layout stay as they are.
    return QStringLiteral("<style type=\"text/css\">:root {color-scheme: dark;}"
                          "html, body {background-color: %1; color: %2;}"
                          "a:link, a {color: %3;} a:visited {color: %4;} a:hover {color: %5;}"
                          "hr {border-color: %6; background-color: %6; color: %6;}"
                          ".feed_markup, .feed_markup * {color: %2 !important; "
                          "background-color: transparent !important; border-color: %6 !important;}"
                          ".feed_markup a, .feed_markup a * {color: %3 !important;}</style>")
        .arg(Css(c.background), Css(c.text), Css(c.link), Css(c.visitedLink), Css(c.hoveredLink),
             Css(c.rule));
}

} // namespace

double ContrastRatio(const PageColour& first, const PageColour& second) {
    const double a = Luminance(first);
    const double b = Luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QString WithDarkColours(const QString& html) {
    const QString sheet = DarkStyleSheet();
    // After the template's own sheet, which ends the head; a page without a head gets the sheet
    // first, where the browser still reads it as the head's.
    const qsizetype headEnd = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (headEnd < 0)
        return sheet + html;
    return html.left(headEnd) + sheet + html.mid(headEnd);
}
