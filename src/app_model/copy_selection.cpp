#include "app_model/copy_selection.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "app_model/tabs.hpp"
#include "core/job.hpp"
#include "search/cell_texts.hpp"
#include "view/column_settings.hpp"

namespace velmora::app {

namespace {

// About this many cells per piece: a few MiB of text, enough pieces to keep
// every core busy and to stop soon after a cancel.
constexpr std::uint64_t kCellsPerPiece = std::uint64_t{1} << 19;
constexpr std::uint64_t kRowsPerCheck = 1024;

struct Span {
  std::uint64_t first_row = 0, last_row = 0;
  std::uint64_t first_col = 0, last_col = 0;
};

std::optional<Span> clamp_rect(const buffer::TableBuffer& table, std::size_t rows, std::size_t cols,
                               const grid::CellRect& r) {
  if (rows == 0 || cols == 0 || table.column_count() == 0) return std::nullopt;
  const std::uint64_t last_row = rows - 1, last_col = cols - 1;
  return Span{std::min(std::min(r.r1, r.r2), last_row), std::min(std::max(r.r1, r.r2), last_row),
              std::min(std::min(r.c1, r.c2), last_col), std::min(std::max(r.c1, r.c2), last_col)};
}

// At least one byte per cell but the last (a tab or a line feed): a
// selection with more cells is refused before any cell is read.
bool too_many_cells(const Span& s, std::size_t max_bytes) {
  const std::uint64_t nrows = s.last_row - s.first_row + 1;
  const std::uint64_t ncols = s.last_col - s.first_col + 1;
  return nrows > std::numeric_limits<std::uint64_t>::max() / ncols || nrows * ncols - 1 > max_bytes;
}

// Only a cell that a paste would split goes in quotes (its quotes doubled,
// as spreadsheets write tab-separated text and read it back): one holding a
// tab or a line break, or one that begins with a quote, which a reader takes
// as the start of a quoted cell. A quote anywhere else is pasted as it is.
bool needs_quotes(std::string_view cell) {
  return cell.find_first_of("\t\n\r") != std::string_view::npos ||
         (!cell.empty() && cell.front() == '"');
}

void append_cell(std::string& out, std::string_view cell) {
  if (!needs_quotes(cell)) {
    out += cell;
    return;
  }
  out += '"';
  for (char ch : cell) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

// Shared by the pieces of one text; any of them may stop the rest.
struct BuildState {
  std::atomic<std::size_t> bytes{0};
  std::atomic<bool> too_large{false};
  const std::atomic<bool>* cancel = nullptr;
  std::size_t max_bytes = 0;

  bool stopped() const { return too_large.load(std::memory_order_relaxed) || is_cancelled(cancel); }
};

// Rows [from, to) of the span, each after a line feed but the span's first.
void build_piece(std::string& out, const buffer::TableBuffer& table,
                 std::span<const std::uint32_t> order, std::span<const std::size_t> data_cols,
                 const Span& s, std::uint64_t from, std::uint64_t to, BuildState& st) {
  search::CellTexts cells(table, data_cols);
  std::size_t counted = 0;
  for (std::uint64_t r = from; r < to; ++r) {
    if ((r - from) % kRowsPerCheck == 0) {
      // Count this piece's growth against the limit as it goes.
      const std::size_t total = st.bytes.fetch_add(out.size() - counted) + out.size() - counted;
      counted = out.size();
      if (total > st.max_bytes) st.too_large = true;
      if (st.stopped()) return;
    }
    if (r != s.first_row) out += '\n';
    const std::uint32_t data_row = order[r];
    for (std::size_t c = 0; c < data_cols.size(); ++c) {
      if (c != 0) out += '\t';
      append_cell(out, cells.text(c, data_row));
    }
  }
  if (st.bytes.fetch_add(out.size() - counted) + out.size() - counted > st.max_bytes)
    st.too_large = true;
  // Growth leaves up to twice the bytes reserved; a gigabyte text keeps only its own.
  if (out.capacity() > out.size() + out.size() / 8) out.shrink_to_fit();
}

}  // namespace

std::optional<engine::SelectionCopy> build_selection_copy(const buffer::TableBuffer& table,
                                                          std::span<const std::uint32_t> order,
                                                          std::span<const std::size_t> columns,
                                                          const grid::CellRect& rect,
                                                          std::size_t max_bytes,
                                                          const std::atomic<bool>* cancel) {
  using Status = engine::SelectionCopy::Status;
  const std::optional<Span> s = clamp_rect(table, order.size(), columns.size(), rect);
  if (!s) return engine::SelectionCopy{};
  if (too_many_cells(*s, max_bytes)) return engine::SelectionCopy{Status::TooLarge, nullptr};
  const std::uint64_t nrows = s->last_row - s->first_row + 1;
  const std::uint64_t ncols = s->last_col - s->first_col + 1;

  const std::vector<std::size_t> data_cols(
      columns.begin() + static_cast<std::ptrdiff_t>(s->first_col),
      columns.begin() + static_cast<std::ptrdiff_t>(s->last_col) + 1);
  const std::uint64_t rows_per_piece = std::max<std::uint64_t>(1, kCellsPerPiece / ncols);
  const std::size_t npieces =
      static_cast<std::size_t>((nrows + rows_per_piece - 1) / rows_per_piece);
  BuildState st;
  st.cancel = cancel;
  st.max_bytes = max_bytes;
  try {
    std::vector<std::string> pieces(npieces);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, npieces, 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                        for (std::size_t i = range.begin(); i != range.end(); ++i) {
                          if (st.stopped()) return;
                          const std::uint64_t from = s->first_row + i * rows_per_piece;
                          const std::uint64_t to = std::min(from + rows_per_piece, s->last_row + 1);
                          build_piece(pieces[i], table, order, data_cols, *s, from, to, st);
                        }
                      });
    if (is_cancelled(cancel)) return std::nullopt;
    if (st.too_large) return engine::SelectionCopy{Status::TooLarge, nullptr};
    auto text = std::make_shared<const ClipText>(std::move(pieces));
    if (text->empty()) return engine::SelectionCopy{};
    return engine::SelectionCopy{Status::Copied, std::move(text)};
  } catch (const std::bad_alloc&) {
    return engine::SelectionCopy{Status::OutOfMemory, nullptr};
  }
}

std::string selection_text(const buffer::TableBuffer& table, std::span<const std::uint32_t> order,
                           std::span<const std::size_t> columns, const grid::CellRect& rect) {
  std::optional<engine::SelectionCopy> c =
      build_selection_copy(table, order, columns, rect, std::numeric_limits<std::size_t>::max());
  return c && c->text ? c->text->joined() : std::string();
}

std::vector<std::size_t> shown_column_order(const engine::TabDocument& tab) {
  return tab.layout_cache.shown_order.get(tab.view, tab.buffer.column_count(),
                                          tab.applied_group_keys);
}

CopyOutcome copy_tab_selection(AppState& app, engine::TabDocument& tab, const grid::CellRect& rect,
                               std::size_t max_bytes) {
  // The clipboard holds one text: the last copy asked for wins.
  for (engine::TabDocument& t : app.tabs) {
    t.copy_slot.clear();
    t.copy_done.reset();
  }
  std::vector<std::size_t> columns = shown_column_order(tab);
  const std::size_t rows = tab.display_rows ? tab.display_rows->size() : 0;
  const std::optional<Span> s = clamp_rect(tab.buffer, rows, columns.size(), rect);
  if (!s) return CopyOutcome::Nothing;
  if (too_many_cells(*s, max_bytes)) return CopyOutcome::TooLarge;
  // The job owns its snapshot: the table's columns and the shown order are
  // shared read-only, never changed in place while another holder exists.
  const bool started = spawn_job(
      tab.copy_slot, "copy",
      [table = buffer::clone_table_buffer(tab.buffer), rows = tab.display_rows,
       columns = std::move(columns), rect, max_bytes](const std::atomic<bool>& cancel) {
        return build_selection_copy(table, *rows, columns, rect, max_bytes, &cancel);
      },
      *tab.gui_context.spawner, tab.gui_context.repaint);
  return started ? CopyOutcome::Started : CopyOutcome::Nothing;
}

CopyOutcome copy_selection(AppState& app, std::size_t max_bytes) {
  return copy_pane_selection(app, std::nullopt, max_bytes);
}

CopyOutcome copy_pane_selection(AppState& app, std::optional<std::size_t> tab_index,
                                std::size_t max_bytes) {
  engine::TabDocument* tab =
      tab_index && *tab_index < app.tabs.size() ? &app.tabs[*tab_index] : active_tab(app);
  if (!tab || !tab->grid.selection) return CopyOutcome::Nothing;
  return copy_tab_selection(app, *tab, *tab->grid.selection, max_bytes);
}

bool copy_running(const engine::TabDocument& tab) {
  return !tab.copy_slot.empty();
}

std::optional<FinishedCopy> take_finished_copy(AppState& app) {
  using Status = engine::SelectionCopy::Status;
  for (engine::TabDocument& tab : app.tabs) {
    if (!tab.copy_done) continue;
    engine::SelectionCopy done = std::move(*tab.copy_done);
    tab.copy_done.reset();
    switch (done.status) {
      case Status::Copied:
        return FinishedCopy{std::move(done.text), std::nullopt};
      case Status::Empty:
        return std::nullopt;
      case Status::TooLarge:
        return FinishedCopy{nullptr, kCopyTooLargeNotice};
      case Status::OutOfMemory:
        return FinishedCopy{nullptr, kCopyNoMemoryNotice};
    }
  }
  return std::nullopt;
}

}  // namespace velmora::app
