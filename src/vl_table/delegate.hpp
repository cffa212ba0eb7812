#pragma once
// What the table's user implements: row geometry and the drawing of header
// cells, rows and body cells. The table calls it for visible rows and
// columns only (header cells for every group, twice: once per header
// region, each clipped to its own part). GUI thread only.

#include <cstdint>

#include "vl_table/model.hpp"
#include "vl_table/region.hpp"

struct ImGuiContext;

namespace vl_table {

class TableDelegate {
 public:
  virtual ~TableDelegate() = default;

  // Once per show, before any body row, with the scrolled body's visible
  // columns and rows (also when no row is visible).
  virtual void prepare(const PrepareInfo& info) { (void)info; }
  virtual void header_cell(Region& cell, const HeaderCellInfo& info) = 0;
  // Once per visible row in each body region, before that row's cells; the
  // region spans every column at the row's height.
  virtual void row_hook(Region& row, std::uint64_t row_nr) {
    (void)row;
    (void)row_nr;
  }
  virtual void body_cell(Region& cell, const CellInfo& info) = 0;
  // Distance from the top of the body to the top of `row_nr`; for num_rows
  // the body's height. Must not decrease as the row number grows.
  virtual double row_top(ImGuiContext* ctx, Id table_id, std::uint64_t row_nr) = 0;
  // For the delegate's own use; the table never calls it.
  virtual float default_row_height() const = 0;
};

}  // namespace vl_table
