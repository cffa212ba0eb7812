#pragma once
// The RON reader: text in, one value tree out, or the first error with its
// line and column. It knows the grammar only; what a field must hold is the
// business of the typed layer (ron/typed.hpp).

#include <string_view>

#include "core/result.hpp"
#include "ron/value.hpp"

namespace velmora::ron {

// Switched on by `#![enable(...)]` attributes before the value.
struct Extensions {
  bool unwrap_newtypes = false;          // accepted; changes nothing for our records
  bool implicit_some = false;            // an Option may hold its value bare
  bool unwrap_variant_newtypes = false;  // Name(a: 1) may stand for Name((a: 1))
  bool explicit_struct_names = false;    // every record must carry its name
};

struct Document {
  Value root;
  Extensions ext;
};

// Nesting deeper than this many brackets of any kind is an error.
inline constexpr int kMaxDepth = 128;

// Reads exactly one value, with whitespace and comments around it and the
// extension attributes before it. The text must be valid UTF-8 as a whole.
Result<Document> parse(std::string_view text);

}  // namespace velmora::ron
