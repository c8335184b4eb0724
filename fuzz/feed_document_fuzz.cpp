#include "core/text_helpers.h"
#include "retrieval/feed_document.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Stored texts that do not decode show as empty and defeat the duplicate test.
void RequireUtf8(const std::string& text) {
    if (!text.empty() && DecodeUtf8(text).isEmpty())
        std::abort();
}

} // namespace

// Any byte string is a possible downloaded feed: decoding and parsing must neither crash nor
// hand on text that is not UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    const ParsedFeed feed = ParseFeedDocument(DecodeFeedDocument(document));
    const ChannelFields& c = feed.channel;
    for (const std::string* field :
         {&c.title, &c.link, &c.description, &c.docs, &c.language, &c.copyright, &c.managingEditor,
          &c.webMaster, &c.category, &c.generator})
        RequireUtf8(*field);
    for (const ItemFields& i : feed.items) {
        for (const std::string* field : {&i.title, &i.link, &i.description, &i.author, &i.category,
                                         &i.comments, &i.timestamp, &i.sourceText, &i.sourceUrl})
            RequireUtf8(*field);
    }
    // The raw bytes as well, as the parser is also handed text it did not decode itself.
    [[maybe_unused]] const ParsedFeed raw = ParseFeedDocument(document);
    return 0;
}
