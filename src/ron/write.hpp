#pragma once
// The RON writer: a value tree to text, byte for byte in one of two layouts.
//
// Pretty (the session file): records, struct variants, non-empty lists and
// maps open a line per member, four spaces per level, every member followed
// by "," (the last one too); tuples stay on one line joined by ", ";
// "name: value" inside records. Nothing before or after the value.
//
// Compact (preferences, widget memory): no whitespace outside strings,
// "name:value", members joined by "," and no trailing comma.
//
// Record names are written only when the value carries one (struct variants
// always do); the session and preference records are built without.

#include <string>

#include "core/result.hpp"
#include "ron/value.hpp"

namespace velmora::ron {

enum class Style { Pretty, Compact };

// Fails only when a string is not valid UTF-8.
Result<std::string> write(const Value& value, Style style);

// Appends to `out`; on failure `out` holds a partial text.
Result<void> write_to(std::string& out, const Value& value, Style style);

}  // namespace velmora::ron
