#pragma once

#include <string>
#include <string_view>

/// `address` resolved against `base` when it is relative (has no scheme of its own) and `base`
/// is an absolute address, as a browser resolves it; otherwise `address` unchanged. Blanks
/// around either are ignored. Reentrant.
[[nodiscard]] std::string ResolveAddress(std::string_view base, std::string_view address);
