/*
 * Builds a null-aware mask by testing each cell of a numeric column against one or two fixed
 * bounds. The public functions wrap the bounds in Scalar objects and pass a lambda to
 * numeric_mask, which picks the fill loop for the column type and hands the test a double. The
 * operator is chosen once, as a template argument, so no cell pays for that switch.
 */
#include "frame/compare.hpp"

#include <cmath>

#include <fmt/format.h>

#include "frame/kernel_util.hpp"

namespace velmora::frame {

namespace {

// Relations of x to a fixed scalar v under the total order.
struct Scalar {
  double v;
  bool v_nan;
  explicit Scalar(double value) : v(value), v_nan(std::isnan(value)) {}
  bool eq(double x) const { return v_nan ? std::isnan(x) : x == v; }
  // With a NaN v every number is below it; with a numeric v a NaN cell fails x < v, as it should.
  bool lt(double x) const { return v_nan ? !std::isnan(x) : x < v; }
  // Plain x > v would miss a NaN cell: against v = 5 it must count as greater.
  bool gt(double x) const { return !v_nan && (x > v || std::isnan(x)); }
};

template <CompareOp Op>
bool apply(const Scalar& s, double x) {
  if constexpr (Op == CompareOp::Eq) return s.eq(x);
  if constexpr (Op == CompareOp::NotEq) return !s.eq(x);
  if constexpr (Op == CompareOp::Lt) return s.lt(x);
  // Negation is exact because the order is total: a NaN cell against 5 is gt, hence not Lte.
  if constexpr (Op == CompareOp::Lte) return !s.gt(x);
  if constexpr (Op == CompareOp::Gt) return s.gt(x);
  if constexpr (Op == CompareOp::Gte) return !s.lt(x);
}

// Runs test(double) over every cell of a numeric column.
template <class Test>
Result<NullableMask> numeric_mask(const Column& col, Test test) {
  NullableMask m(col.size());
  switch (col.type()) {
    case DataType::Float64:
      detail::fill_mask_bytes(col, m.data(), kMaskNull,
                              [&](const Chunk& c, std::size_t i) { return test(c.floats[i]); });
      break;
    case DataType::Int64:
      // Generic lambda, since chunks hold either 32-bit or 64-bit integers.
      detail::fill_int_mask_bytes(col, m.data(), kMaskNull,
                                  [&](auto v) { return test(static_cast<double>(v)); });
      break;
    case DataType::Bool:
      detail::fill_mask_bytes(col, m.data(), kMaskNull, [&](const Chunk& c, std::size_t i) {
        return test(c.bools[i] ? 1.0 : 0.0);
      });
      break;
    case DataType::Null:
      return NullableMask::filled(col.size(), kMaskNull);
    case DataType::Utf8:
      return fail(ErrorKind::InvalidArgument,
                  fmt::format("cannot compare a {} column with a number", dtype_name(col.type())));
  }
  return m;
}

template <CompareOp Op>
Result<NullableMask> compare_as(const Column& col, double value) {
  Scalar s(value);
  return numeric_mask(col, [s](double x) { return apply<Op>(s, x); });
}

}  // namespace

Result<NullableMask> compare_scalar(const Column& col, CompareOp op, double value) {
  switch (op) {
    case CompareOp::Eq:
      return compare_as<CompareOp::Eq>(col, value);
    case CompareOp::NotEq:
      return compare_as<CompareOp::NotEq>(col, value);
    case CompareOp::Lt:
      return compare_as<CompareOp::Lt>(col, value);
    case CompareOp::Lte:
      return compare_as<CompareOp::Lte>(col, value);
    case CompareOp::Gt:
      return compare_as<CompareOp::Gt>(col, value);
    case CompareOp::Gte:
      return compare_as<CompareOp::Gte>(col, value);
  }
  // Reached only if op holds a value outside the enumerators.
  return fail(ErrorKind::InvalidArgument, "unknown comparison");
}

Result<NullableMask> between(const Column& col, double lo, double hi) {
  Scalar l(lo), h(hi);
  // A NaN hi leaves the top open: between 2 and NaN, cells 2, 7 and NaN all match.
  return numeric_mask(col, [l, h](double x) { return !l.lt(x) && !h.gt(x); });
}

}  // namespace velmora::frame
