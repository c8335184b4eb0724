#pragma once

#include <QIcon>

#include <string_view>

/// Pictures larger than this on either side are no icon: decoding them would cost far more
/// memory than any icon is worth.
inline constexpr int kMaxIconSide = 1024;
/// What Qt's image readers may allocate for one icon, in MiB.
inline constexpr int kIconAllocationLimitMiB = 64;

/// A feed icon from the bytes its server sent: read by Qt's raster image readers (never SVG,
/// never the browser engine), refused when it is not a picture, larger than `kMaxIconSide`, or
/// would need more than `kIconAllocationLimitMiB` to decode; scaled to `side` pixels (times
/// the screen's pixel ratio). A null icon when refused.
[[nodiscard]] QIcon FeedIconFromBytes(std::string_view bytes, int side, qreal pixelRatio = 1.0);
