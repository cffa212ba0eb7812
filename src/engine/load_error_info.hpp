#pragma once
// Turning a failed batch's error into what the parse-error dialog shows.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "engine/load_msg.hpp"

namespace velmora::engine {

// `message` is the error text up to its first blank line, trimmed. `value`
// and `column` come from the structured fault, and only for a value that does
// not fit its column (so a column named O'Brien or a value holding a backtick
// shows whole, and a too-many-fields text never reads as a value); the text
// itself is never searched.
ParseErrorInfo parse_error_info(const Error& error);

}  // namespace velmora::engine
