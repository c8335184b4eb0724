#pragma once

#include "retrieval/feed_document.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// JSON Feed 1.0 and 1.1 (https://jsonfeed.org/version/1.1), read into the same fields as RSS
// and Atom so everything after reading stays one path.

/// Whether `utf8Document` is JSON rather than XML: its first non-blank character is "{".
[[nodiscard]] bool IsJsonDocument(std::string_view utf8Document);

/// One JSON Feed document. Texts come as the document gives them, trimmed but not yet capped
/// or cleaned: the caller finishes them as it finishes every format's.
class JsonFeedReader {
public:
    /// Nothing when the document is not JSON, not an object, or its "version" is not a JSON
    /// Feed address. `feedAddress` resolves relative addresses.
    static std::optional<JsonFeedReader> Open(std::string_view utf8Document,
                                              const std::string& feedAddress);

    [[nodiscard]] ChannelFields Channel() const;
    [[nodiscard]] std::size_t ItemCount() const { return static_cast<std::size_t>(m_items.size()); }
    /// Item `index` (document order); nothing for an entry that is not an object.
    [[nodiscard]] std::optional<ItemFields> Item(std::size_t index) const;

private:
    JsonFeedReader(QJsonObject feed, QJsonArray items, std::string feedAddress)
        : m_feed(std::move(feed)), m_items(std::move(items)), m_address(std::move(feedAddress)) {}
    [[nodiscard]] std::string Address(const QJsonValue& value) const;

    QJsonObject m_feed;
    QJsonArray m_items;
    std::string m_address;
};
