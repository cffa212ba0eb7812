#pragma once
// The status-bar texts of the aggregate functions and groups: three header
// lengths per function, the order in which headers shrink, and which job
// computes each function. Constant tables, any thread.

#include <cstdint>
#include <string_view>

#include "agg/agg_fn.hpp"
#include "agg/agg_group.hpp"

namespace velmora::ui {

// Header level: 0 full ("Average"), 1 code ("AVG"), 2 symbol ("μ").
inline constexpr std::uint8_t kAggHeaderFull = 0;
inline constexpr std::uint8_t kAggHeaderCode = 1;
inline constexpr std::uint8_t kAggHeaderSymbol = 2;

struct AggFnTexts {
  std::string_view full;
  std::string_view code;
  std::string_view symbol;
  std::uint8_t priority;   // smaller shrinks first
  std::uint8_t max_level;  // NUniq stops at its code header
  bool fast;               // "agg_fast" job (else "agg_sort")
  std::string_view description;
};

const AggFnTexts& agg_fn_texts(agg::AggFn f);
// The header at `level` (levels above the function's highest give its highest).
std::string_view agg_header_text(agg::AggFn f, std::uint8_t level);
inline bool agg_fn_is_fast(agg::AggFn f) {
  return agg_fn_texts(f).fast;
}

// The group button's label: "—" without a selection, "Custom", or the
// preset's display name ("Number" for General).
std::string_view agg_group_button_label(const agg::AggGroupChoice* choice);

// Hover texts of the group button and of a slot header.
std::string_view agg_group_button_hover(bool has_selection);
std::string agg_header_hover(agg::AggFn f, bool can_change);

}  // namespace velmora::ui
