/*
 * Filters the style attribute of feed markup down to an allow-list of declarations.
 * FilteredStyleAttribute lower-cases the text and drops it whole when it holds a backslash or a
 * comment opener. It then splits the text at each ';' and trims the property and the value on
 * either side of the first ':'. IsAllowedDeclaration checks the property against kProperties and
 * the value with ShapeOf. ShapeOf walks the value with one cursor shared by ReadNumber and
 * ReadColourArguments and records the largest percentage seen; position, display and the width
 * properties get tighter rules on top. Kept declarations are rebuilt in a fixed "property: value"
 * form.
 */
#include "views/css_style_filter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace {

// What real feed markup styles its text with. No property here places an element anywhere but
// where the layout puts it; a float stays inside the item's box, which contains floats.
constexpr std::string_view kProperties[] = {
    "background-color",
    "background",
    "border",
    "border-bottom",
    "border-bottom-color",
    "border-bottom-left-radius",
    "border-bottom-right-radius",
    "border-bottom-style",
    "border-bottom-width",
    "border-collapse",
    "border-color",
    "border-left",
    "border-left-color",
    "border-left-style",
    "border-left-width",
    "border-radius",
    "border-right",
    "border-right-color",
    "border-right-style",
    "border-right-width",
    "border-spacing",
    "border-style",
    "border-top",
    "border-top-color",
    "border-top-left-radius",
    "border-top-right-radius",
    "border-top-style",
    "border-top-width",
    "border-width",
    "box-sizing",
    "caption-side",
    "clear",
    "color",
    "direction",
    "display",
    "empty-cells",
    "float",
    "font",
    "font-family",
    "font-size",
    "font-stretch",
    "font-style",
    "font-variant",
    "font-weight",
    "height",
    "letter-spacing",
    "line-height",
    "list-style",
    "list-style-position",
    "list-style-type",
    "margin",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "margin-top",
    "max-height",
    "max-width",
    "min-height",
    "min-width",
    "overflow-wrap",
    "padding",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "padding-top",
    "position",
    "table-layout",
    "text-align",
    "text-decoration",
    "text-decoration-color",
    "text-decoration-line",
    "text-decoration-style",
    "text-indent",
    "text-transform",
    "vertical-align",
    "white-space",
    "width",
    "word-break",
    "word-spacing",
    "word-wrap",
};

// Display forms of ordinary content; no form that places children by its own rules.
constexpr std::string_view kDisplayForms[] = {
    "block",
    "inline",
    "inline-block",
    "list-item",
    "none",
    "table",
    "table-caption",
    "table-cell",
    "table-column",
    "table-column-group",
    "table-footer-group",
    "table-header-group",
    "table-row",
    "table-row-group",
};

// The empty unit lets bare numbers such as 0 or 1.5 pass; every entry is lower case because the
// whole style is lower-cased before it is checked.
constexpr std::string_view kUnits[] = {"",   "px", "pt", "pc", "em", "rem", "ex", "ch",
                                       "cm", "mm", "in", "q",  "%",  "vw",  "vh", "deg"};

constexpr std::string_view kColourFunctions[] = {"rgb", "rgba", "hsl", "hsla"};

template <std::size_t N> bool Contains(const std::string_view (&list)[N], std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Lower case only, since the input is already lower-cased; used to end keywords and to reject a
// hex colour that runs on into more letters.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' || c == '_';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// What a value is made of, as far as the property rules below care.
struct ValueShape {
    // Starts true; a scan step that fails sets it false, and ShapeOf stops at that point.
    bool valid = true;
    /// The largest percentage in the value, 0 when there is none.
    double largestPercentage = 0;
};

/// Reads one number with its unit at `at`; false when it is negative or has another unit.
bool ReadNumber(std::string_view value, std::size_t& at, ValueShape& shape) {
    // Precondition: `at` is within `value`. A leading '-' finds no digits and fails here, which is
    // how negative numbers are refused.
    const std::size_t start = at;
    if (value[at] == '+')
        ++at;
    bool digits = false;
    while (at < value.size() && (IsDigit(value[at]) || value[at] == '.')) {
        digits = digits || IsDigit(value[at]);
        ++at;
    }
    // A '+' or '.' with no digit in the run is not a number.
    if (!digits)
        return false;
    const std::string number(value.substr(start, at - start));
    const std::size_t unitStart = at;
    // A '%' is taken alone; otherwise every following lower-case letter forms the unit, so "12px"
    // reads "px" while "3e5" reads "e" and fails.
    if (at < value.size() && value[at] == '%')
        ++at;
    else
        while (at < value.size() && value[at] >= 'a' && value[at] <= 'z')
            ++at;
    const std::string_view unit = value.substr(unitStart, at - unitStart);
    if (!Contains(kUnits, unit))
        return false;
    // For example, "50% 120%" leaves largestPercentage at 120, which the width rule later rejects.
    if (unit == "%")
        shape.largestPercentage = std::max(shape.largestPercentage, std::atof(number.c_str()));
    return true;
}

/// The arguments of a colour function: numbers, separators and the keyword "none".
bool ReadColourArguments(std::string_view value, std::size_t& at, ValueShape& shape) {
    // `at` is just past '('. For example, "rgb(0 0 0 / 50%)" reads three numbers, a slash and a
    // percentage, then stops at ')'.
    while (at < value.size() && value[at] != ')') {
        const char c = value[at];
        if (IsBlank(c) || c == ',' || c == '/') {
            ++at;
        } else if (IsDigit(c) || c == '.' || c == '+') {
            if (!ReadNumber(value, at, shape))
                return false;
        } else if (value.substr(at).starts_with("none")) {
            at += 4;
        } else {
            return false;
        }
    }
    // Running off the end without a ')' means the function was never closed, so the value fails.
    if (at >= value.size())
        return false;
    ++at; // ')'
    return true;
}

/// Whether a (lower-cased) value holds only keywords, non-negative numbers, colours, quoted
/// names and separators.
ValueShape ShapeOf(std::string_view value) {
    ValueShape shape;
    std::size_t at = 0;
    while (shape.valid && at < value.size()) {
        const char c = value[at];
        if (IsBlank(c) || c == ',' || c == '/') {
            ++at;
        } else if (c == '#') {
            // A hex colour needs 3, 4, 6 or 8 digits that are not followed by a name character, so
            // "#abcdefg" fails because 'g' continues the name.
            const std::size_t start = ++at;
            while (at < value.size() && std::isxdigit(static_cast<unsigned char>(value[at])))
                ++at;
            const std::size_t length = at - start;
            shape.valid = (length == 3 || length == 4 || length == 6 || length == 8) &&
                          (at == value.size() || !IsNameChar(value[at]));
        } else if (c == '"' || c == '\'') {
            // A quoted name must close with the same quote and hold no line break or form feed.
            const std::size_t end = value.find(c, at + 1);
            shape.valid =
                end != std::string_view::npos &&
                value.substr(at, end - at).find_first_of("\n\r\f") == std::string_view::npos;
            at = end + 1;
        } else if (IsDigit(c) || c == '.' || c == '+') {
            shape.valid = ReadNumber(value, at, shape);
        } else if ((c >= 'a' && c <= 'z') || (c == '-' && at + 1 < value.size() &&
                                              value[at + 1] >= 'a' && value[at + 1] <= 'z')) {
            // A keyword; "-" followed by a digit would be a negative number, and "--" starts
            // a custom name, neither of which gets here.
            const std::size_t start = at;
            while (at < value.size() && IsNameChar(value[at]))
                ++at;
            // A name followed by '(' must be a colour function, so url(), var() and calc() fail
            // here; a name without '(' passes as any keyword.
            if (at < value.size() && value[at] == '(') {
                const std::string_view function = value.substr(start, at - start);
                ++at;
                shape.valid =
                    Contains(kColourFunctions, function) && ReadColourArguments(value, at, shape);
            }
        } else {
            // Any other character, such as '!' or '-' before a digit, makes the value invalid.
            shape.valid = false;
        }
    }
    return shape;
}

bool IsAllowedDeclaration(std::string_view property, std::string_view value) {
    // The empty-value check drops a bare "color:" rather than keeping it.
    if (!Contains(kProperties, property) || value.empty())
        return false;
    const ValueShape shape = ShapeOf(value);
    if (!shape.valid)
        return false;
    // These checks run after ShapeOf, so a value must pass both; "display: flex" has a valid shape
    // but is not in kDisplayForms.
    if (property == "position")
        return value == "static";
    if (property == "display")
        return Contains(kDisplayForms, value);
    // "width: 100%" is kept and "width: 150%" is dropped; the height properties have no such
    // limit.
    if (property == "width" || property == "min-width" || property == "max-width")
        return shape.largestPercentage <= 100;
    return true;
}

} // namespace

std::string FilteredStyleAttribute(std::string_view style) {
    // Lower-casing first lets every later comparison deal with lower case only, and the output
    // keeps that form.
    std::string lower(style);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Checked on the whole text before splitting, so one escape or comment anywhere drops every
    // declaration.
    if (lower.find('\\') != std::string::npos || lower.find("/*") != std::string::npos)
        return {};
    std::string kept;
    std::size_t from = 0;
    while (from < lower.size()) {
        std::size_t end = lower.find(';', from);
        if (end == std::string::npos)
            end = lower.size();
        const std::string_view declaration = std::string_view(lower).substr(from, end - from);
        // Moves past the ';' so that the next declaration starts after it; a trailing ';' ends the
        // loop with nothing more to read.
        from = end + 1;
        const std::size_t colon = declaration.find(':');
        // A piece with no ':' is skipped on its own, not the whole style.
        if (colon == std::string_view::npos)
            continue;
        const std::string_view property = Trimmed(declaration.substr(0, colon));
        const std::string_view value = Trimmed(declaration.substr(colon + 1));
        if (!IsAllowedDeclaration(property, value))
            continue;
        // For example, "COLOR: Red; top: 0; width:120%" yields "color: red": top is not listed,
        // and 120% exceeds the width limit.
        if (!kept.empty())
            kept += "; ";
        kept += property;
        kept += ": ";
        kept += value;
    }
    return kept;
}
