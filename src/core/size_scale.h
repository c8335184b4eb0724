#pragma once

/// How much larger the fonts in use are than the 8-point font at 96 dpi that the program's
/// built-in pixel sizes (list columns, panes, the first window) were chosen for. Applied to a
/// built-in size when it is first written; a size the user has set is used as stored.
struct SizeScale {
    double horizontal = 1.0;
    double vertical = 1.0;

    /// `px` scaled horizontally, rounded to the nearest pixel.
    [[nodiscard]] int Width(int px) const;
    /// `px` scaled vertically, rounded to the nearest pixel.
    [[nodiscard]] int Height(int px) const;

    /// Factors outside [1, 4] are taken as their nearest bound: a font smaller than the
    /// reference keeps the built-in sizes, and odd metrics cannot blow a column up.
    [[nodiscard]] static SizeScale Bounded(double horizontal, double vertical);

    friend bool operator==(const SizeScale&, const SizeScale&) = default;
};
