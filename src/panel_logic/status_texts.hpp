#pragma once
// Texts and decisions of the status bar's chips and right-hand fields.
// Pure functions of the tab; main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/clock.hpp"
#include "engine/tab_document.hpp"

namespace velmora::ui {

// "{} rows × {} cols": visible rows exclude the rows of collapsed groups;
// "{}/{}" when fewer are shown than exist, or when the view has row rules
// and the count may be stale (loading, a recompute asked for or running).
std::string rows_text(const engine::TabDocument& tab);
std::string columns_text(const engine::TabDocument& tab);
std::string rows_columns_chip_text(const engine::TabDocument& tab);

// The load-state chip of a tab that is not loading: "paused" while a parse
// error waits, and for a failed load "partial" when some rows were read, or
// "failed" when none were (a file that could not be opened is not partial).
enum class LoadChipKind : std::uint8_t { Paused, Partial, Failed };
struct LoadChip {
  LoadChipKind kind;
  std::string text;
  std::string hover;
};
std::optional<LoadChip> load_state_chip(const engine::TabDocument& tab);

// "CSV" or "TSV" from the path's extension, "CSV" for anything else.
std::string file_format_label(const std::filesystem::path& path);
std::string encoding_label(const engine::SourceEncoding& encoding);
// "," while unknown, "\t" as backslash-t, bytes from 0x80 as U+0080..U+00FF.
std::string delimiter_label(std::optional<char> delimiter);
// "100%" for 1.0.
std::string zoom_percent_text(float scale);

// The right part's width R: the item widths plus insets and gaps, capped at
// 0.6 of the bar (also when the sum is not a number).
float status_right_width(std::span<const float> item_widths, float bar_width);

// The dropped-rule chip text while it lasts (at most 5 whole seconds after
// its time point), with the moment a repaint must remove it.
struct TimedNotice {
  std::string text;
  Instant expires{};
};
std::optional<TimedNotice> dropped_rules_notice(const engine::TabDocument& tab, Instant now);

// The type chip: the selected single column and whether it reads as text;
// absent when the selection is not one visible column (the chip is "—").
struct TypeChip {
  std::size_t column = 0;
  bool is_text = true;
  friend bool operator==(const TypeChip&, const TypeChip&) = default;
};
std::optional<TypeChip> type_chip(const engine::TabDocument& tab);
// Clears the popover flag when the chip is gone or shows another column, so a
// later single-column selection never opens the convert popover unasked.
void settle_type_popover(grid::GridState& g, const std::optional<TypeChip>& chip);

// The auto-typing chip's hover text.
std::string auto_type_hover_text(const engine::TabDocument& tab);

}  // namespace velmora::ui
