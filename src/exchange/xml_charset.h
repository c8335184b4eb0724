#pragma once

#include <string>
#include <string_view>

// How exchange files (OPML) are turned into UTF-8 before the XML reader sees them: by the rules
// of XML itself rather than by the feed reader's older habits, since these files come from
// other programs that follow them.

/// The charset of an XML document, in lower case: a byte-order mark decides first ("utf-8",
/// "utf-16le", "utf-16be", "utf-32le", "utf-32be"); then the first bytes of a 16- or 32-bit
/// document without a mark ("<?" in UTF-16 or UTF-32); then the encoding of the XML
/// declaration, its value between double or single quotes, blanks allowed around "=". A
/// declaration that names a 16- or 32-bit charset in 8-bit text is wrong and ignored. Without
/// any of these the document is UTF-8, as XML says.
[[nodiscard]] std::string DetectXmlCharset(std::string_view document);

/// The document converted to UTF-8 from the charset DetectXmlCharset names, byte-order mark
/// removed. An undeclared document that is not valid UTF-8 is read as windows-1252, the usual
/// charset of such files. The result is always valid UTF-8: a byte that belongs to no
/// character of its charset becomes U+FFFD.
[[nodiscard]] std::string DecodeXmlDocument(std::string_view document);
