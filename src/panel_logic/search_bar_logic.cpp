/*
 * Decides how the search and go-to row reacts to edits, what its counter says, and how one tab's
 * search is carried to another. Edits raise search_changed on the tab and drop the current match,
 * and search_in_progress reads that same flag. Nothing here runs a search; the functions only read
 * or set tab state.
 */
#include "panel_logic/search_bar_logic.hpp"

#include <algorithm>
#include <cmath>

#include "core/unicode.hpp"
#include "search/goto_input.hpp"
#include "view/column_settings.hpp"

namespace velmora::ui {
namespace {

std::string cells_in_rows(PaneCounts c) {
  return std::to_string(c.cells) + " cells in " + std::to_string(c.rows) + " rows";
}

// Column indices differ between tabs, so the scope travels by name and comes back in the target's
// column order. Target columns sharing a scoped name are all included. If no name matches, the
// result is an empty scope, not an unset one, so the search doesn't widen to every column.
std::optional<std::vector<std::uint64_t>> map_scope(const engine::TabDocument& from,
                                                    const engine::TabDocument& to) {
  const auto& scope = from.grid.search.scope;
  if (!scope) return std::nullopt;
  std::vector<std::string_view> names;
  for (std::uint64_t c : *scope)
    names.push_back(c < from.buffer.names.size() ? std::string_view(from.buffer.names[c])
                                                 : std::string_view());
  std::vector<std::uint64_t> mapped;
  for (std::size_t c = 0; c < to.buffer.names.size(); ++c)
    if (std::find(names.begin(), names.end(), to.buffer.names[c]) != names.end())
      mapped.push_back(c);
  return mapped;
}

}  // namespace

// 900 of room gives 300, 300 is raised to 180, and 1500 is held at 420.
float search_field_width(float available) {
  return std::min(std::max(available / 3.0f, 180.0f), 420.0f);
}

// Half the row until the row is 784 wide, then fixed at 392.
float search_divider_offset(float row_width) {
  return std::min(row_width * 0.5f, 392.0f);
}

std::uint64_t goto_current_row(const engine::TabDocument& tab) {
  if (tab.grid.cursor) return tab.grid.cursor->row;
  if (tab.grid.selection) return tab.grid.selection->r1;
  return tab.first_visible_row;
}

bool goto_input_valid(const engine::TabDocument& tab) {
  const std::string_view text = trim_white_space(tab.grid.search.goto_input);
  if (text.empty()) return true;
  const auto& order =
      tab.layout_cache.own_order.get(tab.view, tab.buffer.column_count(), tab.view.group_by);
  const std::uint64_t rows = tab.display_rows ? tab.display_rows->size() : 0;
  // Only whether the text parses matters here; the parsed target is discarded. The row count is
  // that of the displayed rows, 0 before there are any.
  return search::parse_goto_input(text, rows, goto_current_row(tab), tab.buffer.names, order)
      .has_value();
}

FindOutcome apply_find_edits(engine::TabDocument& tab, const FindEdits& edits) {
  FindOutcome out;
  if (edits.scope_changed || edits.case_switched || edits.regex_switched || edits.query_changed) {
    tab.grid.search_changed = true;
    tab.grid.search_hit.reset();
    tab.grid.search_match_number.reset();
    out.restarted = true;
  }
  // Has to follow the restart block, which clears the match. Switching "Rows" on alone keeps an
  // existing match and doesn't step, but together with a query change it does.
  if (edits.rows_switched_on && (out.restarted || !tab.grid.search_hit)) out.step_forward = true;
  return out;
}

CounterText search_counter_text(bool bad_pattern, const std::string& query,
                                const std::optional<std::pair<PaneCounts, PaneCounts>>& split,
                                PaneCounts counts, std::optional<std::uint64_t> match_number,
                                float available, const Measurer& measure, bool running) {
  if (bad_pattern) return {"bad pattern", CounterStyle::Error};
  if (query.empty()) return {};
  // Split counts come before the match number, so no "n of m" position appears while two panes are
  // counted. The short form drops the row counts and is used without being measured.
  if (split) {
    std::string longer = cells_in_rows(split->first) + " · " + cells_in_rows(split->second);
    if (measure(TextFamily::Monospace, 11.5f, longer) <= available)
      return {std::move(longer), CounterStyle::Counts};
    return {std::to_string(split->first.cells) + " cells · " + std::to_string(split->second.cells) +
                " cells",
            CounterStyle::Counts};
  }
  // Past this test, a non-zero cell count implies that match_number is set, which makes the
  // dereference below valid. For match 3 of 12 cells in 5 rows the text is "3 of 12 · 12 cells in
  // 5 rows".
  if ((counts.cells > 0 || running) && !match_number)
    return {cells_in_rows(counts), CounterStyle::Counts};
  if (counts.cells > 0)
    return {std::to_string(*match_number) + " of " + std::to_string(counts.cells) + " · " +
                cells_in_rows(counts),
            CounterStyle::Counts};
  return {"No results", CounterStyle::Quiet};
}

// The pump starts the next chunk in the frame it applies one, so a search
// with rows left always has a job in its slot.
bool search_in_progress(const engine::TabDocument& tab) {
  return tab.grid.search_changed || tab.search.wanted || !tab.search_slot.empty();
}

void search_scope_columns_resolve(const engine::TabDocument& from, engine::TabDocument& to) {
  const auto& a = from.grid.search;
  auto& b = to.grid.search;
  // Mapped before comparing, because the raw indices of the two tabs can't be compared with each
  // other.
  const auto scope = map_scope(from, to);
  const bool same_search = b.query == a.query && b.case_sensitive == a.case_sensitive &&
                           b.regex == a.regex && b.scope == scope;
  const bool same_rest =
      b.open == a.open && b.mode == a.mode && b.by_row == a.by_row && b.goto_input == a.goto_input;
  // Leaves the target untouched when nothing differs, so repeated calls don't restart its search.
  if (same_search && same_rest) return;
  b.open = a.open;
  b.mode = a.mode;
  b.query = a.query;
  b.case_sensitive = a.case_sensitive;
  b.regex = a.regex;
  b.by_row = a.by_row;
  b.scope = scope;
  b.goto_input = a.goto_input;
  // The flag is only ever raised here; a restart already pending on the target stays pending.
  if (!same_search) to.grid.search_changed = true;
}

}  // namespace velmora::ui
