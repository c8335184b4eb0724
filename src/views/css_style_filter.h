#pragma once

#include <string>
#include <string_view>

/// The declarations of a style attribute from feed markup that only colour, size, space and
/// align content inside its own box, written as "property: value" joined by "; "; empty when
/// none is left. Property names are lower-cased and values written as judged, so the result
/// passes this filter again unchanged.
///
/// Kept are colours, fonts, text and list styles, borders, padding, non-negative margins,
/// widths (percentages up to the whole width), heights, floats and the display forms of
/// ordinary content, with values made of keywords, non-negative numbers with units, colours
/// (`#hex`, `rgb()`, `rgba()`, `hsl()`, `hsla()`) and quoted names. Everything else is
/// dropped: custom properties and `var()`, every other function (`url()`, `calc()`,
/// `expression()`, ...), offsets (`top`, `left`, `inset`, ...), transforms, `position` other
/// than `static`, negative numbers, `!important`, and anything that is not plain CSS text.
/// A style using CSS escapes or comments is dropped whole: either could hide a word from
/// this check while the browser still reads it.
[[nodiscard]] std::string FilteredStyleAttribute(std::string_view style);
