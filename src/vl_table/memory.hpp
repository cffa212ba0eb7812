#pragma once
// Where a table keeps what outlives a show: its TableState in the runner's
// persisted widget memory, and its temporary values (scroll state, resize
// handle state) in memory that is never saved. One TableMemory serves every
// table of the application; the grid reads and writes TableState through
// the same object between shows. GUI thread only. GUI-free.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vl_table/ids.hpp"
#include "vl_table/model.hpp"
#include "vl_table/scroll_math.hpp"
#include "vl_table/table_state.hpp"

namespace velmora::runner {
class WidgetMemory;
}

namespace vl_table {

struct HandleTemp {
  // (stored width, handle x) when the drag started; kept until it stops.
  std::optional<std::pair<float, float>> drag_start;
  // The drag stopped in this show; the stored width is where it let go.
  bool drag_ended = false;
  // Last frame's response: the handle was pressed or held.
  bool pressed_or_held = false;
  // Last frame's interactive rectangle (screen), claimed before the cells
  // draw so the handle wins the pointer over a cell under it.
  std::optional<velmora::ui::Rect> rect;
  // The column the handle was recorded for; its id says whether it still is.
  std::size_t column = 0;
};

// The column edges of the last show handed a column set: the same set at the
// same origin has the same edges.
struct EdgeCache {
  std::shared_ptr<const ColumnSet> set;
  float x0 = 0.0f;
  std::vector<float> col_x;
};

struct TableTemp {
  ScrollMemory scroll;
  std::map<Id, HandleTemp> handles;  // by handle id
  bool vertical_bar = false;         // the last show drew a vertical scroll bar
  EdgeCache edges;
};

class TableMemory {
 public:
  TableMemory() = default;  // nothing persists
  explicit TableMemory(velmora::runner::WidgetMemory* persisted) : persisted_(persisted) {}

  // The state stored under `table_id`; nothing when none is stored or the
  // stored text does not parse. Text is parsed once, then kept typed.
  std::optional<TableState> load_table_state(Id table_id);
  // Stores `state`; the widget memory gets new RON text only when it changed.
  void save_table_state(Id table_id, const TableState& state);

  TableTemp& temp(Id table_id) { return temp_[table_id]; }
  const TableTemp* find_temp(Id table_id) const;
  // Drops a table's temporary values (its tab closed); TableState stays.
  void forget(Id table_id) { temp_.erase(table_id); }

 private:
  velmora::runner::WidgetMemory* persisted_ = nullptr;
  std::unordered_map<Id, TableState> states_;
  std::unordered_map<Id, TableTemp> temp_;
};

}  // namespace vl_table
