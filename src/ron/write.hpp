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

// Names that are not plain identifiers are written raw (`r#a.b`), so the text
// always reads back to the same value. Fails when a string is not valid UTF-8
// or a name has no identifier form (empty, or bytes outside `[A-Za-z0-9_.+-]`).
Result<std::string> write(const Value& value, Style style);

// Appends to `out`; on failure `out` holds a partial text.
Result<void> write_to(std::string& out, const Value& value, Style style);

}  // namespace velmora::ron
