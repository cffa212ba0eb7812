#pragma once
// The loaded table of one tab: column names, one value range per column and
// the typed table. A plain value: copies share the column data and the name
// and range lists (a change to a list goes through its own(), which first
// copies it while another copy holds it), so a job's snapshot is cheap and
// later changes to either copy never show in the other. A tab's buffer is
// touched on the main thread only; jobs get a clone.
//
// Invariants after every operation here: ranges.size() == names.size(), and
// once `frame` is present, names == frame->names().

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "buffer/shared_list.hpp"
#include "core/result.hpp"
#include "frame/table.hpp"
#include "frame/value.hpp"

namespace velmora::buffer {

struct MinMax {
  double min = 0;
  double max = 0;
  bool operator==(const MinMax&) const = default;
};

// Absent for a non-numeric column, a numeric column without a value yet, and
// every column right after the names were set. Feeds the heat map's scale.
using ColumnRange = std::optional<MinMax>;

struct TableBuffer {
  SharedList<std::string> names;
  SharedList<ColumnRange> ranges;
  std::optional<frame::Table> frame;  // absent until the first chunk

  std::size_t row_count() const { return frame ? frame->height() : 0; }
  std::size_t column_count() const { return names.size(); }
  bool has_data() const { return frame.has_value(); }
};

// Takes the announced names when the buffer has neither names nor a table,
// with `ranges` as their ranges when it holds one absent range per name
// (made where its fresh pages cost no frame), else a list made here.
void set_column_names(TableBuffer& buffer, SharedList<std::string> names,
                      std::vector<ColumnRange> ranges = {});

// One range per column: min and max over the non-null values of integer and
// float columns, NaN never winning over a number. All-NaN gives (NaN, NaN).
std::vector<ColumnRange> batch_min_max(std::span<const frame::Column> columns);

// Merges chunk ranges into `ranges` index by index (up to the shorter list):
// a NaN bound from the chunk never replaces a number, a stored NaN bound is
// replaced by the chunk's.
void merge_ranges(std::vector<ColumnRange>& ranges, std::span<const ColumnRange> chunk_ranges);

// Appends the chunk's rows, columns matched by position; the first chunk
// becomes the table and sets the names (sharing the table's list; names and
// ranges announced for the same list are kept as they are). On a schema mismatch the buffer is
// unchanged and the error (kind SchemaMismatch) reads
// "batch could not be appended (schema mismatch): <what differs>".
Result<void> append_batch(TableBuffer& buffer, frame::Table chunk);

// The same with the chunk's ranges computed beforehand (off this thread):
// `chunk_ranges` must be batch_min_max(chunk.columns()).
Result<void> append_batch(TableBuffer& buffer, frame::Table chunk,
                          std::span<const ColumnRange> chunk_ranges);

// The table that append_batch would leave in the buffer, made from a copy of
// the buffer's table, with append_batch's error. Any thread: a wide table's
// append costs a step per column, so it may run on a worker while the buffer
// goes on showing the rows it has.
Result<frame::Table> appended_table(frame::Table table, const frame::Table& chunk);

// Takes the table appended_table made from this buffer's table and a chunk
// whose ranges these are; returns the table it replaced.
frame::Table take_appended_table(TableBuffer& buffer, frame::Table appended,
                                 std::span<const ColumnRange> chunk_ranges);

// Rebuilds every range from the whole table.
void recompute_column_ranges(TableBuffer& buffer);

// A snapshot for a job: reference counts only, no per-column copy.
inline TableBuffer clone_table_buffer(const TableBuffer& buffer) {
  return buffer;
}

// Whether both hold the same cells: the same columns, each of the same type
// made of the very same chunks (chunks never change). Reads the chunk lists
// only, no chunk's reference count.
bool shares_all_chunks(const TableBuffer& a, const TableBuffer& b);

// The cell at data indices (row in the table, column in names order). Null
// (monostate) out of range, on an empty buffer and for a null cell. Text
// views live as long as any copy sharing the column's chunk.
frame::Value cell_value(const TableBuffer& buffer, std::size_t row, std::size_t column);

// Display text: "" when absent or null, texts unchanged, otherwise the data
// layer's standard display text (floats lossy: never group or compare by it).
std::string cell_text(const TableBuffer& buffer, std::size_t row, std::size_t column);

// The text that stands for the cell's value outside the grid (a copy, what a
// search matches): cell_text, but a float in the shortest form that reads
// back as the same 64-bit value.
std::string cell_exact_text(const TableBuffer& buffer, std::size_t row, std::size_t column);

// Integers and floats as a double; absent for null, text, boolean and out of
// range.
std::optional<double> cell_number(const TableBuffer& buffer, std::size_t row, std::size_t column);

// What cell_text and cell_number give for a cell holding `v`.
struct CellContent {
  std::string text;
  std::optional<double> number;
  bool operator==(const CellContent&) const = default;
};
CellContent cell_content(const frame::Value& v);

}  // namespace velmora::buffer
