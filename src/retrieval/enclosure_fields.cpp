/*
 * Checks the size, duration and address text that feeds give for an item's media files and
 * collects the results in the item's enclosure list. The parsers share `TrimmedView` and
 * `DigitsValue`, which accept plain digits only, so -1 consistently means unknown. `AddEnclosure`
 * cleans and checks each entry and merges repeats of one address. `AddEpisodeDuration` then gives
 * an episode-wide time to the first playable entry.
 */
#include "retrieval/enclosure_fields.h"

#include "retrieval/feed_text.h"

#include <algorithm>
#include <charconv>

namespace {

std::string_view TrimmedView(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    // Example: "  42\n" keeps "42"; text of blanks only gives an empty view.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

/// Digits only, at most `maxDigits` of them; -1 otherwise.
std::int64_t DigitsValue(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits)
        return -1;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Signs, blanks and trailing characters are rejected: "-5", "+5" and "5s" all give -1.
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0)
        return -1;
    return value;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() > prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
           });
}

bool IsPlayable(const EnclosureFields& enclosure) {
    return !enclosure.thumbnail && !StartsWithNoCase(enclosure.type, "image/");
}

} // namespace

std::int64_t ByteCountOf(std::string_view text) {
    // 18 digits always fit in int64_t; 19 might not.
    const std::int64_t value = DigitsValue(TrimmedView(text), 18);
    return value > 0 ? value : -1;
}

std::int64_t DurationSecondsOf(std::string_view text) {
    std::string_view rest = TrimmedView(text);
    std::int64_t total = 0;
    // Fields combine as base 60: "1:02:03.5" gives 1, then 62, then 3723. A fourth field returns
    // -1, and only the last field may carry a fraction, so "1.5:30" fails. At most 9 digits per
    // field keeps `total` far inside int64_t.
    for (int part = 0;; ++part) {
        if (part == 3)
            return -1;
        const std::size_t colon = rest.find(':');
        std::string_view field = rest.substr(0, colon);
        if (colon == std::string_view::npos) {
            // Fractions of the last field are dropped: a player shows whole seconds.
            field = field.substr(0, field.find('.'));
        }
        const std::int64_t value = DigitsValue(field, 9);
        if (value < 0)
            return -1;
        total = total * 60 + value;
        if (colon == std::string_view::npos)
            break;
        rest = rest.substr(colon + 1);
    }
    return total > 0 ? total : -1;
}

bool IsFetchableAddress(std::string_view url) {
    return (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) &&
           url.size() <= kMaxAddressCharacters &&
           url.find_first_of(" \t\r\n\"<>") == std::string_view::npos;
}

void AddEnclosure(std::vector<EnclosureFields>& list, EnclosureFields enclosure) {
    enclosure.url = std::string(TrimmedView(enclosure.url));
    if (!IsFetchableAddress(enclosure.url))
        return;
    CleanStoredText(enclosure.type);
    enclosure.type = std::string(TrimmedView(enclosure.type));
    if (enclosure.type.size() > 255)
        enclosure.type.clear(); // no media type is that long
    // A repeated address only fills what the first entry left unknown; it is never added twice.
    const auto same = std::ranges::find(list, enclosure.url, &EnclosureFields::url);
    if (same != list.end()) {
        if (same->type.empty())
            same->type = enclosure.type;
        if (same->length < 0)
            same->length = enclosure.length;
        if (same->durationSeconds < 0)
            same->durationSeconds = enclosure.durationSeconds;
        return;
    }
    if (enclosure.thumbnail && std::ranges::any_of(list, &EnclosureFields::thumbnail))
        return;
    // Past `kMaxEnclosuresPerItem` entries further enclosures are dropped silently.
    if (list.size() < kMaxEnclosuresPerItem)
        list.push_back(std::move(enclosure));
}

void AddEpisodeDuration(std::vector<EnclosureFields>& list, std::int64_t seconds) {
    if (seconds < 0)
        return;
    const auto first = std::ranges::find_if(list, IsPlayable);
    // Only the first playable entry is considered: when it already has a duration, later ones get
    // none either.
    if (first != list.end() && first->durationSeconds < 0)
        first->durationSeconds = seconds;
}
