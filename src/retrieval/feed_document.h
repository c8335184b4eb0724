#pragma once

#include "store/enclosure_rows.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}

// The document side of feed parsing: everything the parse worker does with a stored feed
// document before it touches the database. Pure functions: no database, no threads, no state;
// reentrant, so the worker calls them on its own thread.

/// Channel columns of a feed, UTF-8. Fields the document does not carry are empty.
struct ChannelFields {
    std::string title, link, description, docs, language, copyright, managingEditor, webMaster,
        category, generator;
    /// The feed's own picture (RSS image, Atom icon or logo, JSON Feed favicon or icon): an
    /// absolute http or https address, or empty.
    std::string iconUrl;
};

/// One item of a feed document, UTF-8. `timestamp` is a stored timestamp
/// ("YYYY-MM-DD HH:MM:SS") when the document gave a date that could be read, empty otherwise.
struct ItemFields {
    std::string title, link, description, author, category, comments, timestamp, sourceText,
        sourceUrl;
    /// The title as earlier versions of the reader stored it, when it reads differently now (an
    /// Atom title given as HTML, XHTML or base64); empty otherwise. The duplicate test takes
    /// an item stored under it for this one, so an update does not store a feed's items twice.
    std::string earlierTitle;
    /// Media files in document order, each address once; at most kMaxEnclosuresPerItem.
    std::vector<EnclosureFields> enclosures;
    /// The item's own identifier where the format gives one (JSON Feed's "id"), else empty.
    std::string guid;
};

inline constexpr std::size_t kMaxEnclosuresPerItem = 32;

/// JsonFeed: a JSON Feed 1.0 or 1.1 document (its first non-blank character is "{").
/// NotUsable: not well-formed, a root element the reader does not know, or an RSS or RDF
/// document without a channel element. Nothing of such a document is stored.
enum class FeedFormat { NotUsable, Rss, Rdf, Atom, JsonFeed };

struct ParsedFeed {
    FeedFormat format = FeedFormat::NotUsable;
    ChannelFields channel;
    std::vector<ItemFields> items; ///< in document order
};

/// The charset a document is decoded from, in this order: a byte-order mark ("utf-8",
/// "utf-32le", "utf-32be", "utf-16le" or "utf-16be"), or the first four bytes of a UTF-16 or
/// UTF-32 document without one (a "<" with its zero bytes, as XML's own detection reads them);
/// then `httpCharset` (the server's word, from `CharsetOfContentType`) when the converter knows
/// it; then the declaration: when the text starts with "<", any byte and "xml" and its first
/// tag contains "encoding=", the name is what stands after the last `encoding="` of that tag up
/// to the next `"`, then after the last `encoding='` up to the next `'` (so a double-quoted
/// version followed by a single-quoted encoding gives "<?xml version=", a name that selects no
/// conversion). A document that declares nothing is "utf-8" when it is well-formed UTF-8 with
/// at least one non-ASCII character, else what `GuessCharset` confidently makes of it, else
/// "iso-8859-1" (decoded as windows-1252).
[[nodiscard]] std::string DetectDocumentCharset(std::string_view document,
                                                std::string_view httpCharset = {});

/// The `charset` parameter of an HTTP Content-Type value ("text/xml; charset=KOI8-R"),
/// unquoted; empty when there is none.
[[nodiscard]] std::string CharsetOfContentType(std::string_view contentType);

/// The document as UTF-8: converted from the charset DetectDocumentCharset names (by
/// ConvertToUtf8), without a byte-order mark. A name the converter does not know, and utf-8,
/// leave the bytes as they are, except that byte sequences that are not UTF-8 become U+FFFD:
/// the result is always valid UTF-8, so stored texts always decode.
[[nodiscard]] std::string DecodeFeedDocument(std::string_view document,
                                             std::string_view httpCharset = {});
/// The same, replacing `document`; a document that needs no conversion is not copied.
void DecodeFeedDocumentInPlace(std::string& document, std::string_view httpCharset = {});

/// Reads a document as `ParseFeedDocument` does, without ever holding all of it: memory is
/// bounded by one batch and the document's text, whatever the number of items. `onChannel`
/// gets the format, the channel and the number of items before any item; `onItems` then gets
/// the items in document order, at most `batchSize` at a time, and returns false to stop.
/// Returns the format; for NotUsable neither callback is called. Exceptions of the callbacks
/// leave through this call. Relative item and channel links are resolved against the
/// `xml:base` in scope, else against `feedAddress` (the address the document came from).
///
/// Memory stays bounded by one piece (an item, or the rest of the document) as a tree: markup
/// nested deeper or holding more elements than any real item is cut from its piece, so it
/// never becomes a tree.
FeedFormat ReadFeedDocument(
    std::string_view utf8Document, std::size_t batchSize,
    const std::function<void(FeedFormat, const ChannelFields&, std::size_t)>& onChannel,
    const std::function<bool(std::vector<ItemFields>&)>& onItems,
    const std::string& feedAddress = {});

/// The format and channel of a document, read as `ReadFeedDocument` reads them, without
/// keeping any item: enough to tell whether an answer is a feed, and its title.
[[nodiscard]] std::pair<FeedFormat, ChannelFields> ReadFeedChannel(std::string_view utf8Document);

/// Reads an RSS ("rss"), RDF ("rdf:RDF") or Atom 1.0 / 0.3 ("feed") document that is already
/// UTF-8. Element names match exactly as written, prefix included. No DTD is processed and no
/// external entity is loaded; the five XML entities, numeric character references and the
/// HTML 4 named entities are resolved, other references stay as written. Never throws on bad
/// input (only std::bad_alloc); a document it cannot use gives FeedFormat::NotUsable.
[[nodiscard]] ParsedFeed ParseFeedDocument(std::string_view utf8Document);

/// Loads UTF-8 text into `xml` the way ParseFeedDocument does, for other documents read with
/// the same rules (OPML): no DTD is processed, no entity is declared or expanded, and
/// character data and attribute values keep their references as written, to be resolved by
/// DecodeXmlReferences. Parsing is not recursive, so any nesting depth is safe. On failure,
/// `error` (when given) names what is wrong and where.
bool LoadXmlDocument(pugi::xml_document& xml, std::string_view utf8Document,
                     std::string* error = nullptr);

/// Resolves the references of raw character data or an attribute value as the feed reader
/// does: the five XML entities, numeric references and the HTML 4 named entities, each once;
/// an unknown or incomplete reference stays as written.
[[nodiscard]] std::string DecodeXmlReferences(std::string_view raw);
