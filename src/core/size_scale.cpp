/*
 * Turns built-in pixel sizes into scaled ones, clamping each factor to a fixed range before it is
 * used.
 */
#include "core/size_scale.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSmallest = 1.0;
constexpr double kLargest = 4.0;

// std::lround rounds halves away from zero, so 15 px at 1.25 is 18.75 and gives 19.
int Scaled(int px, double factor) {
    return static_cast<int>(std::lround(px * factor));
}

double Clamped(double factor) {
    // NaN compares false with everything: it falls to the reference scale.
    if (!(factor >= kSmallest))
        return kSmallest;
    return std::min(factor, kLargest);
}

} // namespace

int SizeScale::Width(int px) const {
    return Scaled(px, horizontal);
}

int SizeScale::Height(int px) const {
    return Scaled(px, vertical);
}

SizeScale SizeScale::Bounded(double horizontalFactor, double verticalFactor) {
    return {Clamped(horizontalFactor), Clamped(verticalFactor)};
}
