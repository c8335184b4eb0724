#pragma once

#include <QString>

#include <string_view>

/// Decodes UTF-8 bytes (database text) into wide text. Any invalid, overlong, surrogate or
/// truncated sequence anywhere in the input yields empty text for the whole input, so a caller
/// can tell "not UTF-8" from "decoded". A leading byte-order mark is kept as U+FEFF.
/// Reentrant; keeps no state.
[[nodiscard]] QString DecodeUtf8(std::string_view bytes);

/// Decodes as `DecodeUtf8` does into `buffer`, which grows as needed and is reused from call to
/// call, so a loop over many texts allocates nothing once it has seen the longest. The result
/// views `buffer` and is valid until its next use; malformed input gives empty text.
[[nodiscard]] QStringView DecodeUtf8Into(QString& buffer, std::string_view bytes);

/// Prepares a stored title or text for lists and pages:
/// - every decimal "&#N" and hexadecimal "&#xH" numeric reference, with or without its closing
///   ";", becomes the character it names, each reference exactly once; characters above
///   U+FFFF become a surrogate pair. A reference whose value is not a Unicode scalar value
///   (a surrogate, above U+10FFFF, or beyond 32 bits) is left as written.
/// - then every opening tag b, i, u, iframe or br whose name is followed by a space
///   ("<b class=x>", "<br />") is removed up to its own ">"; the text after it stays, and
///   closing tags and tags without a space after the name are kept.
/// Reentrant; keeps no state.
[[nodiscard]] QString CleanForDisplay(const QString& text);
