/*
 * Turns a list of filter rules into one byte mask by evaluating each rule over its whole column
 * and ANDing the outcome into a mask that starts as all ones. A rule is dispatched first on the
 * null checks, then on the kind of value it holds, which leads to the numeric or the text kernels.
 * Every step reports failure as an empty result, and the loop over the rules answers that by
 * clearing the mask.
 */
#include "compute/filter_mask.hpp"

#include <algorithm>
#include <optional>

#include "compute/cast_f64.hpp"
#include "frame/compare.hpp"
#include "frame/mask.hpp"
#include "frame/text_match.hpp"

namespace velmora::compute {
namespace {

using view::FilterOp;
using view::FilterRange;
using view::FilterRule;

// The rule's result column; nullopt means "all false" (every row removed).
using RuleResult = std::optional<frame::NullableMask>;

// Drops the kernel's error and keeps only the fact that it failed, which ends up removing every
// row.
RuleResult lift(Result<frame::NullableMask> r) {
  if (!r) return std::nullopt;
  return std::move(*r);
}

// Gives nullopt for operators that are not a plain comparison, so Contains or Between paired with
// a single number makes the rule fail.
std::optional<frame::CompareOp> compare_op(FilterOp op) {
  switch (op) {
    case FilterOp::Eq:
      return frame::CompareOp::Eq;
    case FilterOp::NotEq:
      return frame::CompareOp::NotEq;
    case FilterOp::Lt:
      return frame::CompareOp::Lt;
    case FilterOp::Lte:
      return frame::CompareOp::Lte;
    case FilterOp::Gt:
      return frame::CompareOp::Gt;
    case FilterOp::Gte:
      return frame::CompareOp::Gte;
    default:
      return std::nullopt;
  }
}

// Text columns reach the numeric operators through the lenient cast; the
// kernels read the other types directly, which gives the same result as
// casting them first without materialising a copy.
template <class Kernel>
RuleResult numeric(const frame::Column& col, Kernel kernel) {
  if (col.type() != frame::DataType::Utf8) return lift(kernel(col));
  auto cast = cast_column_f64(col, {});
  if (!cast) return std::nullopt;
  return lift(kernel(*cast));
}

RuleResult text_rule(const frame::Column& col, FilterOp op, const std::string& s) {
  if (col.type() != frame::DataType::Utf8) return std::nullopt;
  switch (op) {
    case FilterOp::Eq:
      return lift(frame::text_compare(col, frame::TextOp::Eq, s));
    case FilterOp::NotEq:
      return lift(frame::text_compare(col, frame::TextOp::NotEq, s));
    case FilterOp::StartsWith:
      return lift(frame::text_compare(col, frame::TextOp::StartsWith, s));
    case FilterOp::EndsWith:
      return lift(frame::text_compare(col, frame::TextOp::EndsWith, s));
    case FilterOp::Contains:
    case FilterOp::NotContains: {
      auto re = frame::compile_regex(s);
      if (!re) return std::nullopt;
      auto mask = lift(frame::regex_contains(col, **re));
      // Only non-null results are flipped, so a null cell fails NotContains just as it fails
      // Contains.
      if (mask && op == FilterOp::NotContains) frame::negate_keep_nulls(*mask);
      return mask;
    }
    default:
      return std::nullopt;
  }
}

RuleResult evaluate(const frame::Column& col, const FilterRule& rule) {
  // The null checks come before the operand is looked at, so a value left in the rule has no
  // effect on them.
  if (rule.op == FilterOp::IsNull) return frame::is_null_mask(col);
  if (rule.op == FilterOp::IsNotNull) return frame::is_not_null_mask(col);
  if (const double* v = std::get_if<double>(&rule.value)) {
    const auto op = compare_op(rule.op);
    if (!op) return std::nullopt;
    return numeric(col, [&](const frame::Column& c) { return frame::compare_scalar(c, *op, *v); });
  }
  if (const FilterRange* r = std::get_if<FilterRange>(&rule.value)) {
    if (rule.op != FilterOp::Between) return std::nullopt;
    return numeric(col, [&](const frame::Column& c) { return frame::between(c, r->lo, r->hi); });
  }
  if (const std::string* s = std::get_if<std::string>(&rule.value)) {
    return text_rule(col, rule.op, *s);
  }
  return std::nullopt;  // None with an operator that needs an operand
}

}  // namespace

std::vector<std::uint8_t> filter_row_mask(const frame::Table& table,
                                          std::span<const FilterRule> rules, std::size_t height) {
  // With no rules the ones stay as they are and every row passes.
  std::vector<std::uint8_t> mask(height, 1);
  for (const FilterRule& rule : rules) {
    RuleResult result;
    if (rule.col < table.width()) result = evaluate(table.column(rule.col), rule);
    if (!result) {
      // Later rules can only AND into the zeros, so no row comes back and the rule order does not
      // change the final mask.
      std::fill(mask.begin(), mask.end(), std::uint8_t{0});
      continue;
    }
    frame::and_into(mask, *result);
  }
  return mask;
}

}  // namespace velmora::compute
