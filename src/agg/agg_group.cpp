/*
 * Defines the preset function lists and resolves which list a column uses. A column's own choice
 * wins; otherwise its type picks a preset, and choice_fns turns the result into the functions to
 * compute. The table of presets is indexed by code, so its rows must follow the order of the enum.
 */
#include "agg/agg_group.hpp"

namespace velmora::agg {
namespace {

using F = AggFn;

constexpr std::array kGeneral{F::Sum, F::Avg, F::Count, F::NUniq};
constexpr std::array kStatistics{F::Avg, F::Median, F::Stddev, F::Min, F::Max};
constexpr std::array kFinance{F::Sum, F::Avg, F::Min, F::Max};
constexpr std::array kText{F::Count, F::NUniq, F::NullCount, F::MinLen, F::MaxLen};
constexpr std::array kDataQuality{F::Count, F::NullCount, F::NUniq, F::Min, F::Max};

// `fns` only refers to one of the constant arrays above, which live for the whole run.
struct GroupInfo {
  std::string_view name;
  std::string_view display;
  std::span<const AggFn> fns;
};

// Indexed by code.
constexpr std::array<GroupInfo, 5> kInfo{{
    {"General", "Number", kGeneral},
    {"Statistics", "Statistics", kStatistics},
    {"Finance", "Finance", kFinance},
    {"Text", "Text", kText},
    {"DataQuality", "Data Quality", kDataQuality},
}};

const GroupInfo& info(AggGroup g) {
  return kInfo[agg_group_code(g)];
}

}  // namespace

std::optional<AggGroup> agg_group_from_code(std::uint8_t code) {
  // Codes 0 to 4 pass; 5 and above give none, which keeps info() within the table.
  if (code >= kInfo.size()) return std::nullopt;
  return static_cast<AggGroup>(code);
}

std::span<const AggFn> agg_group_fns(AggGroup g) {
  return info(g).fns;
}
std::string_view agg_group_display_name(AggGroup g) {
  return info(g).display;
}
std::string_view agg_group_name(AggGroup g) {
  return info(g).name;
}

std::optional<AggGroup> agg_group_from_name(std::string_view name) {
  for (AggGroup g : kAllAggGroups)
    if (info(g).name == name) return g;
  return std::nullopt;
}

// For a custom choice the span points into `c.fns`, so `c` must outlive it and its list must not
// change meanwhile.
std::span<const AggFn> choice_fns(const AggGroupChoice& c) {
  if (c.is_preset()) return agg_group_fns(c.group);
  return c.fns;
}

std::string_view choice_display_name(const AggGroupChoice& c) {
  if (c.is_preset()) return agg_group_display_name(c.group);
  return "Custom";
}

AggGroupChoice default_agg_choice(frame::DataType column_type) {
  return AggGroupChoice::preset(frame::is_numeric(column_type) ? AggGroup::General
                                                               : AggGroup::Text);
}

AggGroupChoice effective_agg_choice(std::span<const std::optional<AggGroupChoice>> per_column,
                                    std::size_t col, frame::DataType column_type) {
  // The bounds test has to come first, since the list may be shorter than the table is wide.
  if (col < per_column.size() && per_column[col]) return *per_column[col];
  return default_agg_choice(column_type);
}

}  // namespace velmora::agg
