#pragma once
// The session file's text: one pretty RON `Session` record, written byte for
// byte in the fixed layout (no record names, four spaces per level, every
// member followed by ",", nothing before or after the record) and read
// tolerantly (record names, comments, extension attributes, any field order,
// unknown fields skipped) but all or nothing.

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "session/session.hpp"

namespace velmora::session {

// Tabs holding text that is not valid UTF-8 (above all a path in another
// encoding) have no RON form; they are left out of the text and `active` is
// moved so that it still names the same saved tab (0 when the active tab
// itself is left out). Every other tab is still saved.
std::string write_session_text(const Session& s);

// The record, or the first error: syntax, a wrong record name, a known field
// twice, a missing required field, an unknown variant, an integer out of its
// field's range, nesting too deep, text after the record. Values are not
// checked beyond the grammar; `version` is returned as read.
Result<Session> read_session_text(std::string_view text);

}  // namespace velmora::session
