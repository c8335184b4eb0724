#pragma once

#include "retrieval/feed_document.h"

#include <cstdint>
#include <string_view>
#include <vector>

// How the media files an item names become its enclosures, whatever the format named them.

/// A size in bytes as documents write it (digits, perhaps with blanks around); -1 for anything
/// else and for 0, which feeds write when they do not know the size.
[[nodiscard]] std::int64_t ByteCountOf(std::string_view text);

/// A duration as podcasts write it: seconds ("754", "754.5"), "MM:SS" or "HH:MM:SS"; -1 for
/// anything else and for no time at all.
[[nodiscard]] std::int64_t DurationSecondsOf(std::string_view text);

/// An absolute http or https address of a sensible length, without blanks or quotes: one the
/// program may fetch for a media file or a feed icon.
[[nodiscard]] bool IsFetchableAddress(std::string_view url);

/// Adds `enclosure` to `list` when its address is an absolute http or https address of a
/// sensible length and the list has room. An address already listed is not added again; what
/// the first mention left unsaid (type, size, duration) is taken from this one, as feeds often
/// name one file as an enclosure and again as Media RSS content. Only the first thumbnail
/// counts: feeds list the same picture in several sizes.
void AddEnclosure(std::vector<EnclosureFields>& list, EnclosureFields enclosure);

/// Gives `seconds` to the first playable enclosure that has no duration of its own: a
/// podcast's episode-wide duration belongs to its media file.
void AddEpisodeDuration(std::vector<EnclosureFields>& list, std::int64_t seconds);
