#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Rules every text taken from a feed document follows before it is stored.

/// Longest stored texts, in characters. No real feed comes near them; a hostile one could
/// otherwise store, list and search a title of millions of characters.
inline constexpr std::size_t kMaxTitleCharacters = 4096;
inline constexpr std::size_t kMaxAuthorCharacters = 1024;
inline constexpr std::size_t kMaxAddressCharacters = 8192;

/// Removes the control characters XML forbids (U+0000–U+001F other than tab, line feed and
/// carriage return) and reads U+0080–U+009F as the windows-1252 characters they stand for, as
/// HTML does: documents that carry them meant curly quotes and dashes, not C1 controls. The
/// five code points windows-1252 leaves unassigned stay. `text` is valid UTF-8; a text without
/// any of them is not copied.
void CleanStoredText(std::string& text);
/// Whether `CleanStoredText` would change `text`.
[[nodiscard]] bool NeedsCleaning(std::string_view text);

/// Cuts valid UTF-8 `text` after `maxCharacters` characters, never inside a character.
void CapCharacters(std::string& text, std::size_t maxCharacters);

/// The bytes base64 `text` stands for, or false when it is not valid base64: only the
/// alphabet (standard or URL-safe) and blanks, padding only at the end, no impossible length.
[[nodiscard]] bool DecodeValidBase64(std::string_view text, std::string& decoded);
