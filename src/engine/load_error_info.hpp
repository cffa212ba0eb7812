#pragma once
// Turning a failed batch's error into what the parse-error dialog shows.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "engine/load_msg.hpp"

namespace velmora::engine {

// The text between the first `open` and the next `close` after it (possibly
// empty); nullopt when either is missing. Both are single bytes.
std::optional<std::string> text_between_chars(std::string_view text, char open, char close);

// `message` is the error text up to its first blank line, trimmed. With a
// structured fault, `value` and `column` come from it and are set only for a
// value that does not fit its column (so a column named O'Brien or a value
// holding a backtick shows whole, and a too-many-fields text never reads as a
// value); without one they are cut from the text between backticks and single
// quotes.
ParseErrorInfo parse_error_info(const Error& error);

}  // namespace velmora::engine
