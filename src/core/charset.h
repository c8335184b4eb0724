#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

/// Decodes a feed document from the charset its XML declaration names into UTF-8.
///
/// `charsetName` is matched case-insensitively. The names "cp-1251" and "x-cp1251" select
/// windows-1251; "utf-7" is decoded by RFC 2152; ISO-8859-1 ("iso-8859-1", "latin1", …) is
/// decoded as windows-1252, as browsers do, its five unassigned bytes keeping their C1 meaning;
/// every other name that iconv knows (among them "iso-8859-1" … "iso-8859-15", "windows-1250" …
/// "windows-1258", "koi8-r", "utf-8") converts through iconv. A byte or sequence the charset leaves
/// undefined, and a sequence cut off at the end, becomes U+FFFD; the rest of the document is still
/// converted.
///
/// An empty name, a name iconv does not know, or one that is not an XML encoding name gives
/// `bytes` unchanged. The XML declaration inside the text is not rewritten, so the reader of
/// the result must be told it is UTF-8.
///
/// Reentrant; keeps no state (each call opens and closes its own converter).
[[nodiscard]] QByteArray ConvertToUtf8(QByteArrayView bytes, QStringView charsetName);

/// Whether `ConvertToUtf8` converts from the named charset (rather than leaving the bytes).
[[nodiscard]] bool IsKnownCharset(QStringView charsetName);

/// The character a byte stands for in windows-1252 as HTML reads it: 0x80–0x9F are the
/// curly quotes, dashes, euro sign and so on; the five bytes windows-1252 leaves unassigned,
/// and every other byte, stand for the code point of the same value.
[[nodiscard]] char32_t Windows1252Character(unsigned char byte);
