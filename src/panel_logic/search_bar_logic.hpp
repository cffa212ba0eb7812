#pragma once
// Decisions of the search and go-to row: field sizes, go-to validity, when an
// edit restarts the search, the match counter, and the copy of the search
// state to the other pane's tab. Pure functions; main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/tab_document.hpp"
#include "style/measurer.hpp"

namespace velmora::ui {

// Width of the find and go-to fields: a third of the room, 180 to 420.
float search_field_width(float available);
// Distance of the find face's divider from the row's left edge.
float search_divider_offset(float row_width);

// The current row relative moves start from, for the bar's "not found" and
// for the move itself: the cursor's row, else the selection's first corner,
// else the viewport's top row.
std::uint64_t goto_current_row(const engine::TabDocument& tab);
// Blank (after trimming) or accepted by the go-to grammar.
bool goto_input_valid(const engine::TabDocument& tab);

// What changed in the find face this frame.
struct FindEdits {
  bool scope_changed = false;
  bool case_switched = false;
  bool regex_switched = false;
  bool query_changed = false;
  bool rows_switched_on = false;
};
struct FindOutcome {
  bool restarted = false;  // search_changed raised, current match cleared
  bool step_forward = false;
};
// Raises search_changed and clears the current match on a restart; asks for a
// forward step when "Rows" was switched on and there is no match to keep.
FindOutcome apply_find_edits(engine::TabDocument& tab, const FindEdits& edits);

enum class CounterStyle : std::uint8_t { None, Error, Counts, Quiet };
struct CounterText {
  std::string text;
  CounterStyle style = CounterStyle::None;
  friend bool operator==(const CounterText&, const CounterText&) = default;
};
struct PaneCounts {
  std::uint64_t cells = 0;
  std::uint64_t rows = 0;
};
// The match counter. `split` holds the left and right panes' counts when the
// other pane shows another tab; `available` is the counter's width, against
// which the long split text (monospace 11.5) is measured.
// While the search is `running` the counts so far show, never "No results".
CounterText search_counter_text(bool bad_pattern, const std::string& query,
                                const std::optional<std::pair<PaneCounts, PaneCounts>>& split,
                                PaneCounts counts, std::optional<std::uint64_t> match_number,
                                float available, const Measurer& measure, bool running = false);

// Whether the tab's search has rows left to match (or is about to start).
bool search_in_progress(const engine::TabDocument& tab);

// Copies the search state of `from` to `to`, mapping the scope by column name.
// Sets `to`'s search_changed unless only open, mode, by_row or goto_input differed.
void search_scope_columns_resolve(const engine::TabDocument& from, engine::TabDocument& to);

}  // namespace velmora::ui
