/*
 * Carries a separator choice from the panel to the table. The choose functions turn the current
 * format into a candidate without touching the tab, number_format_plan sorts the scope's columns
 * into kinds of work, and apply_number_format queues that work and settles which format the tab
 * keeps. The plan's kinds are not worked out again when it is applied, so it should be applied to
 * the tab state it was made from.
 */
#include "toolbar_logic/number_format_panel.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/conversion_notice.hpp"
#include "engine/conversion_queue.hpp"
#include "toolbar_logic/format_toolbar.hpp"

namespace velmora::ui {
namespace {

// The frame and width tests come before the column access, so a missing frame or an index past the
// end is simply not numeric.
bool is_numeric(const engine::TabDocument& tab, std::uint64_t c) {
  const auto& f = tab.buffer.frame;
  return f && c < f->width() &&
         numparse::column_kind(f->column(c).type()) == numparse::ColumnKind::Number;
}

bool is_ambiguous(const engine::TabDocument& tab, std::uint64_t c) {
  return std::find(tab.ambiguous_columns.begin(), tab.ambiguous_columns.end(), c) !=
         tab.ambiguous_columns.end();
}

// Needs a loaded frame, which it reads without a test. The width test matters for ambiguous
// columns, whose list is searched without regard to the table's width.
bool in_scope(const engine::TabDocument& tab, std::uint64_t c) {
  return c < tab.buffer.frame->width() && (is_numeric(tab, c) || is_ambiguous(tab, c));
}

}  // namespace

std::vector<std::uint64_t> number_format_scope(const engine::TabDocument* tab) {
  return panel_scope_columns(tab, [&](std::uint64_t c) { return in_scope(*tab, c); });
}

// The returned reference is to the cache's own vector: a later call that rebuilds changes its
// contents, so a caller that needs the old scope must copy it.
const std::vector<std::uint64_t>& NumberFormatScopeCache::get(const engine::TabDocument* tab) {
  // Stands in for the list when there is no tab. Being const like the tab's own list, it lets the
  // conditional yield a reference without copying a vector.
  const std::vector<std::uint64_t> none;
  const std::vector<std::uint64_t>& ambiguous = tab ? tab->ambiguous_columns : none;
  // valid_ forces the first build even if the default key and the empty list already match.
  if (valid_ && ambiguous == ambiguous_ && panel_scope_key_holds(key_, tab)) return scope_;
  key_ = panel_scope_key(tab);
  ambiguous_ = ambiguous;
  scope_ = number_format_scope(tab);
  valid_ = true;
  ++builds_;
  return scope_;
}

std::string number_format_scope_line(std::size_t count) {
  if (count == 0) return "No numeric column in scope";
  if (count == 1) return "Applies to the selected column";
  return fmt::format("Applies to {} columns", count);
}

std::vector<SeparatorChoice> decimal_choices() {
  return {{'.', "."}, {',', ","}};
}

std::vector<SeparatorChoice> thousands_choices(std::uint8_t decimal) {
  if (decimal == '.') return {{0, "None"}, {',', ","}};
  return {{0, "None"}, {'.', "."}};
}

// Grouping that is off reads as 0 even when the format still holds a thousands character, which
// matches the "None" choice.
SeparatorValues separator_values(const engine::TabDocument* tab) {
  if (!tab) return {};
  const numparse::NumberFormat f = tab->grid.number_format_choice;
  return {f.decimal, f.has_thousands ? f.thousands : std::uint8_t{0}};
}

// From '.' with ',' grouping, choosing ',' gives decimal ',' with grouping off; the stored ',' no
// longer has an effect.
numparse::NumberFormat choose_decimal(numparse::NumberFormat f, std::uint8_t decimal) {
  f.decimal = decimal;
  if (f.has_thousands && f.thousands == decimal) f.has_thousands = false;
  return f;
}

// Doesn't compare with f.decimal: the caller should pass a value from thousands_choices, which
// leaves that character out.
numparse::NumberFormat choose_thousands(numparse::NumberFormat f, std::uint8_t thousands) {
  f.has_thousands = thousands != 0;
  f.thousands = thousands;
  return f;
}

std::optional<NumberFormatPlan> number_format_plan(const engine::TabDocument& tab,
                                                   numparse::NumberFormat chosen) {
  // NumberFormat equality ignores the thousands character while grouping is off.
  if (chosen == tab.grid.number_format_choice) return std::nullopt;
  NumberFormatPlan plan{chosen, {}};
  const bool can_reread = !tab.path.empty() && tab.watch_banner == grid::WatchBanner::None;
  for (std::uint64_t c : number_format_scope(&tab)) {
    using K = NumberFormatStep::Kind;
    // A scope column that isn't numeric is ambiguous text and converts without the file, so it is
    // planned even when the file is gone and the numeric columns are skipped.
    const K kind = !is_numeric(tab, c) ? K::Convert : can_reread ? K::Reread : K::Skip;
    plan.steps.push_back({c, kind});
  }
  return plan;
}

std::string_view reread_refusal(const engine::TabDocument& tab) {
  if (tab.watch_banner == grid::WatchBanner::Deleted) return "the file is gone from the disk";
  return "the file changed on disk since it was loaded";
}

void apply_number_format(engine::TabDocument& tab, const NumberFormatPlan& plan) {
  // Taken before the choice is overwritten at the end, so each queued re-read can carry the format
  // to go back to.
  const numparse::NumberFormat before = tab.grid.number_format_choice;
  bool queued = false;
  std::string refused;
  for (const NumberFormatStep& step : plan.steps) {
    switch (step.kind) {
      case NumberFormatStep::Kind::Reread:
        if (engine::queue_format_change(tab, step.column, plan.format)) {
          // Relies on a true result meaning that the new entry is the last one; it must be marked
          // before another column is queued.
          tab.pending_reconverts.back().previous_choice = before;
          queued = true;
        }
        break;
      case NumberFormatStep::Kind::Convert:
        engine::queue_number_conversion(tab, step.column, plan.format);
        queued = true;
        break;
      case NumberFormatStep::Kind::Skip: {
        if (tab.path.empty()) break;  // a table without a file keeps its numbers as read
        // The names list may be shorter than the table; the message then has an empty name.
        const std::string name =
            step.column < tab.buffer.names.size() ? tab.buffer.names[step.column] : std::string();
        // Several refusals are joined with "; " because a single notice is set after the loop.
        if (!refused.empty()) refused += "; ";
        refused += fmt::format("Could not re-read {}: {}; its number format is unchanged", name,
                               reread_refusal(tab));
        break;
      }
    }
  }
  // The panel shows the format in force: a choice that a changed or deleted
  // file kept from every column is not kept, and the refusal is told in the
  // status bar. A table without a file just takes the choice.
  if (queued || tab.path.empty()) tab.grid.number_format_choice = plan.format;
  // A stored choice and a refusal can come together: one ambiguous column converted and one
  // numeric column skipped takes the new format and still reports the skipped one.
  if (!refused.empty()) engine::set_conversion_notice(tab, std::move(refused));
}

// Built on the first call and kept, so the reference stays valid; the samples are fixed texts.
const std::vector<DisplayStyleRow>& display_style_rows() {
  static const std::vector<DisplayStyleRow> rows{{"Auto", "1,234.00"},
                                                 {"Plain", "1234"},
                                                 {"Thousands", "1,234"},
                                                 {"Currency", "$1,234.00"},
                                                 {"Percent", "12.3%"}};
  return rows;
}

}  // namespace velmora::ui
