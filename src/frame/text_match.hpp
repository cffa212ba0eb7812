#pragma once
// String predicates over text columns: byte-exact comparison with a literal,
// literal prefix and suffix tests, and regular-expression search (RE2, linear
// time, so a user's pattern cannot hang a worker). Null cells give kMaskNull;
// a Null column gives all null; columns of other types are InvalidArgument.

#include <memory>
#include <string_view>

#include <re2/re2.h>

#include "core/result.hpp"
#include "frame/column.hpp"
#include "frame/mask.hpp"

namespace velmora::frame {

// Eq/NotEq compare the UTF-8 bytes exactly (no case folding, trimming or
// normalisation). StartsWith/EndsWith are literal; an empty literal matches
// every non-null cell.
enum class TextOp : std::uint8_t { Eq, NotEq, StartsWith, EndsWith };

Result<NullableMask> text_compare(const Column& col, TextOp op, std::string_view literal);

// Compiles a UTF-8 pattern in RE2 syntax. A pattern that does not compile is
// an InvalidArgument error carrying RE2's reason.
Result<std::unique_ptr<RE2>> compile_regex(std::string_view pattern, bool case_insensitive = false);

// Whether the pattern matches anywhere in each cell (unanchored). The RE2 is
// only read and may be shared by concurrent callers.
Result<NullableMask> regex_contains(const Column& col, const RE2& re);

}  // namespace velmora::frame
