#pragma once

#include <QString>

/// A colour of the reading pages, as the style sheet writes it.
struct PageColour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

/// The reading pages' colours on a dark desktop. Every text colour keeps a contrast of at
/// least 4.5:1 against the background (`ContrastRatio`), links and the hovered link included.
struct DarkPageColours {
    PageColour background{0x1e, 0x1f, 0x22};
    PageColour text{0xe3, 0xe3, 0xe3};
    PageColour link{0x8a, 0xb4, 0xf8};
    PageColour visitedLink{0xc5, 0x8a, 0xf9};
    PageColour hoveredLink{0xff, 0x8a, 0x80};
    PageColour rule{0x5f, 0x63, 0x68};
};
inline constexpr DarkPageColours kDarkPageColours{};

/// The contrast ratio of two colours as the web's accessibility guidelines define it, from 1
/// (the same) to 21 (black on white).
[[nodiscard]] double ContrastRatio(const PageColour& first, const PageColour& second);

/// `html`, a page the program built, in the dark colours: a style sheet after the template's
/// own, so it wins over it, that also gives way the colours and backgrounds of the feed's own
/// markup, which were chosen for a light page. The page's markup is otherwise untouched; the
/// sheet is the program's own and inline, which the pages' content security policy allows.
[[nodiscard]] QString WithDarkColours(const QString& html);
