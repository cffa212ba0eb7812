#pragma once
// The user's preferences and their stored form: one compact RON record kept
// under "velm_prefs" in the runner's key-value store. Reading never fails
// (anything unusable gives the defaults); only the main thread touches them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agg/agg_fn.hpp"
#include "style/style.hpp"

namespace velmora::session {

inline constexpr std::string_view kPrefsKey = "velm_prefs";

inline constexpr float kMinInterfaceScale = 0.8f, kMaxInterfaceScale = 2.0f;
inline constexpr float kMinCellFontScale = 0.6f, kMaxCellFontScale = 2.0f;

struct Prefs {
  ui::Theme theme = ui::Theme::Dark;
  ui::Density density = ui::Density::Compact;
  std::vector<std::filesystem::path> recent;  // most recent first
  bool check_for_updates = true;
  bool auto_wrap = true;
  bool compact_numbers = false;
  bool hide_ragged_row_notice = false;
  std::vector<std::vector<agg::AggFn>> recent_agg_sets;  // most recent first
  float interface_scale = 1.0f;
  float cell_font_scale = 1.0f;
  friend bool operator==(const Prefs&, const Prefs&) = default;
};

// The stored record, or the default record when `stored` is absent or is not
// a valid record (syntax, kinds, unknown variants, a field twice, `theme` or
// `density` missing, trailing text). Unknown fields are skipped; the lists
// are kept as read. Not clamped.
Prefs read_prefs(const std::string* stored);

// Both scales limited to their ranges; a scale that is not a finite number
// becomes 1.0 (a NaN zoom would leave the window blank on every start).
Prefs clamp_prefs(Prefs p);

// The compact stored text. Recent paths that are not valid UTF-8 cannot be
// written as RON strings and are left out of the text (the others and every
// other field are still stored); they stay in memory.
std::string write_prefs(const Prefs& p);

}  // namespace velmora::session
