// One interface language: built once per table, with NIMBREL_LANGUAGE_TABLE naming the
// "<code>_strings.inc" file, into lang/lang<code>.so.
#include <algorithm>
#include <string_view>

namespace {

struct Entry {
    std::string_view key;
    const char* text;
};

constexpr Entry kTexts[] = {
#include NIMBREL_LANGUAGE_TABLE
};

constexpr bool KeysStrictlyAscending() {
    return std::adjacent_find(std::begin(kTexts), std::end(kTexts),
                              [](const Entry& a, const Entry& b) { return a.key >= b.key; }) ==
           std::end(kTexts);
}
// A key out of order would make the binary search miss it silently; duplicates would make the
// table ambiguous. Both are caught here rather than by a user who sees a raw key.
static_assert(KeysStrictlyAscending(), "a language table must be sorted by key without duplicates");

} // namespace

/// Returns the UTF-8 text for `key`, or nullptr for a null or unknown key. The table is constant
/// and the lookup keeps no state, so any thread may call it at any time.
extern "C" __attribute__((visibility("default"))) const char* GetInterfaceString(const char* key) {
    if (key == nullptr) {
        return nullptr;
    }
    const std::string_view wanted(key);
    const auto* found =
        std::lower_bound(std::begin(kTexts), std::end(kTexts), wanted,
                         [](const Entry& entry, std::string_view k) { return entry.key < k; });
    if (found == std::end(kTexts) || found->key != wanted) {
        return nullptr;
    }
    return found->text;
}
