#pragma once
// The texts and decisions of the grid area's load prompts: the empty-state
// prompt, the parse-error dialog's choices, and the ragged-row notice with
// its row links. The disk banner and the load-failed text come from the
// grid's pane logic. Pure; main thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/load_msg.hpp"
#include "toolbar_logic/shortcut_text.hpp"

namespace velmora::ui {

// Empty-state prompt.
inline constexpr float kEmptyStateBlockHeight = 120.0f;
inline constexpr std::string_view kEmptyStateTagline =
    "Velmora \u2014 big tables, opened fast and read at ease";
inline constexpr std::string_view kEmptyStateOpenLabel = "Open CSV\u2026";
// The space above the block: max(0, (height − 120) / 2), 0 for a height
// that is not a number.
float empty_state_top_space(float available_height);
// "or press  Ctrl+O" (two spaces), in the platform's shortcut style.
std::string empty_state_shortcut_label(ShortcutStyle style);

// Parse-error dialog choices, left to right.
struct ParseChoice {
  std::string_view label;
  std::string_view tooltip;
  engine::ParseDecision decision;
  bool accent;  // the filled accent button; the others are plain
};
extern const std::array<ParseChoice, 3> kParseChoices;
// The dialog's byte while nothing was chosen.
inline constexpr std::uint8_t kNoParseChoice = 3;

// Ragged-row notice.
inline constexpr float kRaggedNoticeMaxWidth = 420.0f;
inline constexpr std::string_view kRaggedHeading = "Some rows had more values than expected";
inline constexpr std::string_view kRaggedIntro = "Extra columns were added:";
inline constexpr std::string_view kRaggedHideLabel = "Don't show this again";
inline constexpr std::string_view kRaggedDoneLabel = "Got it";
inline constexpr std::string_view kRaggedShowAll = "Show all";
// The hide byte: 2 no change, else the new value of hide_ragged_row_notice.
inline constexpr std::uint8_t kRaggedHideUnchanged = 2;
inline std::uint8_t ragged_hide_after_click(bool hidden_now) {
  return hidden_now ? 0 : 1;
}

// One item of a wrapping row: a "row {}" link (with its row number), plain
// text, or text in the weak (dimmed) style.
struct RaggedItem {
  enum class Kind : std::uint8_t { Link, Text, Weak };
  Kind kind = Kind::Text;
  std::string text;
  std::uint64_t row = 0;  // Link only
  bool operator==(const RaggedItem&) const = default;
};
struct RaggedLists {
  std::vector<RaggedItem> first;  // the first three links, ", " between, "+{} more"
  bool show_all = false;          // more than three rows were recorded
  std::vector<RaggedItem> rest;   // the other links, then "…and {} more, not listed individually"
};
// `recorded` are the recorded row numbers, `total` the number of ragged rows.
RaggedLists ragged_notice_lists(std::span<const std::uint64_t> recorded, std::uint64_t total);

}  // namespace velmora::ui
