#pragma once

#include <string>
#include <string_view>

/// The charset of text that names none and is not UTF-8, as a statistical detector reads it,
/// or empty when the guess is not a confident one: too few bytes beyond ASCII to judge, no
/// answer, or an answer that is plain ASCII. The name is one iconv knows. Reentrant; each call
/// has a detector of its own.
[[nodiscard]] std::string GuessCharset(std::string_view bytes);
