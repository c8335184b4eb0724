/*
 * Converts item ids between the 64-bit integer and the two text forms the API uses, and turns an
 * address the user typed into the API roots to try. The long form is a fixed prefix plus 16 hex
 * digits. Decimal text may be signed or unsigned, and either way it is read back as the same 64
 * bits. ApiRootCandidates trims blanks, drops any query or fragment and trailing slashes, and cuts
 * known endpoint paths. It then offers the FreshRSS path before the bare base.
 */
#include "sync/greader_types.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view kLongPrefix = "tag:google.com,2005:reader/item/";

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string_view TrimSlashes(std::string_view text) {
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string LongItemId(std::int64_t id) {
    // Sixteen hex digits plus the terminating null; the cast through uint64_t prints a negative id
    // as its two's-complement bits, so -1 becomes ffffffffffffffff.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(static_cast<std::uint64_t>(id)));
    return std::string(kLongPrefix) + hex;
}

std::optional<std::int64_t> ParseItemId(std::string_view text) {
    if (text.starts_with(kLongPrefix)) {
        const std::string_view hex = text.substr(kLongPrefix.size());
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        // The length check rejects a long form padded past 16 digits even when its value would
        // fit, and end must reach the end of the text, so trailing characters fail.
        if (hex.empty() || hex.size() > 16 || error != std::errc() ||
            end != hex.data() + hex.size())
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (text.empty())
        return std::nullopt;
    const char* const first = text.data();
    const char* const last = first + text.size();
    // A leading minus takes the signed parse, because the unsigned from_chars does not accept '-';
    // "-2" gives -2.
    if (text.front() == '-') {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last)
            return std::nullopt;
        return value;
    }
    // Decimal ids above the signed range are the same 64 bits written unsigned.
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    // "18446744073709551615" parses as the largest uint64 and comes back as -1, the same id as the
    // long form ending in ffffffffffffffff.
    return static_cast<std::int64_t>(value);
}

std::vector<std::string> ApiRootCandidates(std::string_view typed) {
    while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t'))
        typed.remove_prefix(1);
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t'))
        typed.remove_suffix(1);
    const bool web = typed.starts_with("http://") || typed.starts_with("https://");
    const std::size_t hostStart = typed.find("//") + 2;
    if (!web || typed.size() <= hostStart || typed[hostStart] == '/')
        return {};
    // Nothing after the address's path: a query or fragment names no API root.
    if (typed.find_first_of("?#") != std::string_view::npos)
        typed = typed.substr(0, typed.find_first_of("?#"));
    std::string_view root = TrimSlashes(typed);
    for (const std::string_view tail : {"/accounts/ClientLogin", "/reader/api/0"}) {
        const std::size_t at = root.find(tail, hostStart);
        if (at != std::string_view::npos)
            root = TrimSlashes(root.substr(0, at));
    }
    if (EndsWith(root, "greader.php"))
        return {std::string(root)};
    return {std::string(root) + "/api/greader.php", std::string(root)};
}

std::string LabelStreamId(std::string_view name) {
    return "user/-/label/" + std::string(name);
}
