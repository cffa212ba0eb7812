#pragma once
// The table widget's entry point. A show lays out a virtual table in the
// region's available rectangle: header rows pinned at the top, the first
// num_sticky_cols columns pinned at the left, the rest scrolling both ways
// in one scroll area (an ImGui child window that the table scrolls itself:
// wheel, Alt-drag pan, coasting). Bodies taller than 2^23 points keep a
// 64-bit offset of their own. Column widths the user sets or the table
// measures are kept in TableState through TableMemory. GUI thread only.

#include "vl_table/delegate.hpp"
#include "vl_table/memory.hpp"
#include "vl_table/model.hpp"
#include "vl_table/region.hpp"

namespace velmora::runner {
class Frame;
}

namespace vl_table {

// What a show needs of the frame beyond ImGui: the runner's input (wheel in
// points, pointer velocity, clicks; the table clears the wheel it takes),
// repaint and discard requests, and the table's memory.
struct TableUi {
  velmora::runner::Frame& frame;
  TableMemory& memory;
};

// The identity of the table shown in `region` with `id_salt`; TableState and
// the temporary values are stored under it.
Id table_id(const Region& region, Id id_salt);

// Shows the table, consumes the requests and anchors of `config` it carries
// out, stores TableState and returns the rectangle the table took (the
// region's cursor moves below it). A first show (no TableState yet) lays the
// table out invisibly and asks the runner to discard the frame and run it
// again, so every column starts at the width of its content.
ImRect table_show(TableUi& ui, Region& region, TableConfig& config, TableDelegate& delegate);

}  // namespace vl_table
