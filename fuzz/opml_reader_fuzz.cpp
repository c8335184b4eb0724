#include "core/text_helpers.h"
#include "exchange/opml_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Texts that do not decode would be stored as groups and feeds nobody can name.
void RequireUtf8(const std::string& text) {
    if (!text.empty() && DecodeUtf8(text).isEmpty())
        std::abort();
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// Any byte string is a possible subscription list: reading it must neither crash nor hand on
// outlines beyond the limits, with undecodable texts, or nested without their folder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const OpmlReadResult result =
        ReadOpml(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result.document) {
        if (result.error.isEmpty())
            std::abort();
        return 0;
    }
    const OpmlDocument& document = *result.document;
    RequireUtf8(document.title);
    if (document.outlines.size() > static_cast<std::size_t>(kMaxOpmlOutlines))
        std::abort();
    int previousDepth = -1;
    for (const OpmlOutline& outline : document.outlines) {
        for (const std::string* text : {&outline.title, &outline.language, &outline.description,
                                        &outline.htmlUrl, &outline.xmlUrl, &outline.folder})
            RequireUtf8(*text);
        if (outline.depth < 0 || outline.depth > kMaxOpmlDepth || outline.depth > previousDepth + 1)
            std::abort();
        if (outline.depth > 0 && previousDepth < 0)
            std::abort();
        if (!outline.xmlUrl.empty() &&
            (IsBlank(outline.xmlUrl.front()) || IsBlank(outline.xmlUrl.back())))
            std::abort();
        if (outline.IsFeed() && outline.IsFolder())
            std::abort();
        previousDepth = outline.depth;
    }
    [[maybe_unused]] const int feeds = document.FeedCount();
    [[maybe_unused]] const QString heading = OpmlHeading(document);
    return 0;
}
