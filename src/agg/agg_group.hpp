#pragma once
// Aggregate presets and the per-column choice between a preset and a custom
// list of functions.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "agg/agg_fn.hpp"
#include "frame/types.hpp"

namespace velmora::agg {

enum class AggGroup : std::uint8_t { General, Statistics, Finance, Text, DataQuality };

inline constexpr std::array<AggGroup, 5> kAllAggGroups{AggGroup::General, AggGroup::Statistics,
                                                       AggGroup::Finance, AggGroup::Text,
                                                       AggGroup::DataQuality};

constexpr std::uint8_t agg_group_code(AggGroup g) {
  return static_cast<std::uint8_t>(g);
}
std::optional<AggGroup> agg_group_from_code(std::uint8_t code);

// The preset's functions in display order.
std::span<const AggFn> agg_group_fns(AggGroup g);
// "Number" for General; the other presets show their own name ("Data Quality").
std::string_view agg_group_display_name(AggGroup g);
// The variant identifier ("General", "DataQuality") used in the session file.
std::string_view agg_group_name(AggGroup g);
std::optional<AggGroup> agg_group_from_name(std::string_view name);

// Either a preset or the user's own list (in the user's order; it may be
// empty or repeat a function). A preset never equals a custom list, even one
// holding the preset's functions; custom lists compare position by position.
struct AggGroupChoice {
  enum class Kind : std::uint8_t { Preset, Custom };

  Kind kind = Kind::Preset;
  AggGroup group = AggGroup::General;  // Preset only
  std::vector<AggFn> fns;              // Custom only

  static AggGroupChoice preset(AggGroup g) { return {Kind::Preset, g, {}}; }
  static AggGroupChoice custom(std::vector<AggFn> list) {
    return {Kind::Custom, AggGroup::General, std::move(list)};
  }
  bool is_preset() const { return kind == Kind::Preset; }

  friend bool operator==(const AggGroupChoice& a, const AggGroupChoice& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::Preset ? a.group == b.group : a.fns == b.fns;
  }
};

std::span<const AggFn> choice_fns(const AggGroupChoice& c);
// The preset's display name, or "Custom".
std::string_view choice_display_name(const AggGroupChoice& c);

// General for integer and float columns, Text for every other type.
AggGroupChoice default_agg_choice(frame::DataType column_type);

// The choice in effect for data column `col`: its entry in the per-column
// list when set, else the default for its type. An index past the list's end
// counts as unset.
AggGroupChoice effective_agg_choice(std::span<const std::optional<AggGroupChoice>> per_column,
                                    std::size_t col, frame::DataType column_type);

}  // namespace velmora::agg
