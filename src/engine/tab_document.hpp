#pragma once
// The record of one open tab: its file, the state of its load, the loaded
// table, the view rules, the grid's state, the displayed row order, one job
// slot per kind of background job with its bookkeeping, and the per-tab
// caches of the grid and the status bar.
//
// Thread affinity: everything here is read and written on the main thread.
// Workers get copies or shared read-only handles (the buffer's columns, the
// display row order, the order cache) and send results over channels.
//
// Release: destroying a tab first stops its load worker (the link is the
// last member, so it goes first): cancel is raised, Cancel is sent on the
// decision channel and the worker is waited for up to a bound, then let go.
// Dropping the job slots raises their jobs' cancel flags.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agg/agg_jobs.hpp"
#include "buffer/cell_cache.hpp"
#include "buffer/table_buffer.hpp"
#include "compute/compute_worker.hpp"
#include "compute/grouped_layout.hpp"
#include "compute/pending_group_layout.hpp"
#include "compute/width_sampling.hpp"
#include "core/clip_text.hpp"
#include "core/clock.hpp"
#include "core/job.hpp"
#include "core/repaint.hpp"
#include "engine/conversion_types.hpp"
#include "engine/heights_job.hpp"
#include "engine/load_msg.hpp"
#include "engine/tab_load_link.hpp"
#include "grid_model/row_height_index.hpp"
#include "grid_state/grid_state.hpp"
#include "grid_state/layout_cache.hpp"
#include "numparse/classify.hpp"
#include "search/progress.hpp"
#include "search/search_job.hpp"
#include "view/view_spec.hpp"

namespace velmora::engine {

// Display rows are 32-bit row indices: a table never grows past this.
inline constexpr std::uint64_t kMaxTableRows = 4294967295ull;

// The most rows a loading order reserves at its first chunk (32 MiB of
// address space); the room job gives a larger file the rest.
inline constexpr std::uint64_t kEarlyRoomRows = std::uint64_t{8} << 20;

namespace load_status {
struct Loading {
  bool operator==(const Loading&) const = default;
};
struct ParseError {
  ParseErrorInfo info;
};
struct Done {
  bool operator==(const Done&) const = default;
};
struct Failed {
  std::string text;
  bool operator==(const Failed&) const = default;
};
}  // namespace load_status

// The worker reads (Loading), waits for the user's decision (ParseError),
// finished (Done) or stopped (Failed; the rows read so far stay).
using LoadStatus = std::variant<load_status::Loading, load_status::ParseError, load_status::Done,
                                load_status::Failed>;

inline bool is_loading(const LoadStatus& s) {
  return std::holds_alternative<load_status::Loading>(s);
}
inline bool is_done(const LoadStatus& s) {
  return std::holds_alternative<load_status::Done>(s);
}
inline bool is_failed(const LoadStatus& s) {
  return std::holds_alternative<load_status::Failed>(s);
}

// What every tab gets from the application: the repaint request of the GUI,
// the clock, where jobs run and how load workers start. Copied into the tab.
struct TabContext {
  RepaintHandle repaint;
  const Clock* clock = &steady_clock();
  JobSpawner* spawner = &thread_spawner();
  LoadWorkerStarter start_worker;                  // empty: start_load_worker_thread
  std::uint64_t row_limit = kMaxTableRows;         // lowered only by tests
  std::uint64_t early_room_rows = kEarlyRoomRows;  // lowered only by tests

  Instant now() const { return clock->now(); }
};

// Wall-clock modification time of a file.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;
  bool operator==(const FileTime&) const = default;
};

// A placeholder tab waiting for its source tab to finish loading.
struct PendingDuplicate {
  std::uint64_t source_id = 0;
  Instant requested_at{};
};

struct FirstChunkStats {
  std::uint32_t rows = 0;
  std::uint64_t bytes = 0;
};

// The shown order, shared read-only with the jobs that read it. Every list is
// made mutable (make_shared<compute::RowList>) so that the pump may extend
// one in place while it holds the only reference (see extend_display_rows).
using DisplayRows = compute::SharedRows;

// Quick recomputes show no banner; one pending this long shows "Sorting…",
// "Grouping…" or "Filtering…" over the grid from then on.
inline constexpr std::chrono::milliseconds kBusyBannerDelay{300};

// Aggregates missing this long show their waiting state: spinners in the
// status bar, the pending look of the group figures.
inline constexpr std::chrono::milliseconds kAggWaitShownDelay{500};

// A width sample of every row, with the table it describes.
struct WidthSampleRecord {
  std::vector<grid::WidthSample> samples;
  std::uint64_t row_count = 0;
  std::uint64_t data_version = 0;
};

// The "Fit to data" request the unlabelled width job serves, with the row
// count and data version of the table copy it was started on.
struct WidthFitInFlight {
  grid::WidthFitRequest request;
  std::uint64_t row_count = 0;
  std::uint64_t data_version = 0;
};

// What a "copy" job made of the selection.
struct SelectionCopy {
  enum class Status : std::uint8_t {
    Copied,       // `text` holds it
    Empty,        // nothing to copy: the clipboard keeps its text
    TooLarge,     // past the size limit; nothing was copied
    OutOfMemory,  // the text did not fit in memory; nothing was copied
  };
  Status status = Status::Empty;
  SharedClipText text;
};

// Besides the cells, what the selection's figures depend on: the table's
// values and types, the data columns shown at the selected positions, and
// the functions each of the two jobs computes (the choice follows column
// types and the per-column choices). Only the selected columns are kept, so
// a frame compares the selection, not every column of a wide table.
struct SelectionBasis {
  std::uint64_t data_version = 0;
  std::vector<std::size_t> columns;  // under the selection, clamped to the visible ones
  bool past_end = false;             // the selection reaches past the visible columns
  // The per-column choice list the choice was read from: another list (a
  // replaced view) or a new compute generation reads it again.
  const void* choice_list = nullptr;
  std::size_t choice_count = 0;
  std::uint64_t generation = 0;
  agg::AggGroupChoice choice;
  std::vector<agg::AggFn> one_pass;
  std::vector<agg::AggFn> sorting;
  bool operator==(const SelectionBasis&) const = default;
};

// What the "layout" job answers: the layout and the generation it was made at.
struct LayoutJobResult {
  compute::GroupedLayout layout;
  std::uint64_t generation = 0;
};

struct TabDocument {
  TabDocument() = default;
  TabDocument(TabDocument&&) noexcept = default;
  TabDocument& operator=(TabDocument&&) noexcept = default;

  // Identity and file.
  std::uint64_t tab_id = 0;
  std::optional<std::uint64_t> file_size;
  std::optional<FileTime> modified;
  std::optional<PendingDuplicate> pending_duplicate;
  std::string title;
  std::filesystem::path path;

  // The loaded table.
  buffer::TableBuffer buffer;
  std::uint64_t data_version = 0;

  // Load state.
  LoadStatus load_status;
  SourceEncoding encoding;
  std::optional<char> declared_delimiter;
  std::optional<char> delimiter;
  bool lossy = false;
  std::uint64_t first_chunk_bytes = 262144;
  std::optional<FirstChunkStats> first_chunk_stats;
  std::uint64_t ragged_count = 0;
  std::vector<std::uint64_t> ragged_rows;  // the first 64

  // Grid caches.
  buffer::CellCache cell_cache;
  std::optional<grid::FittedWidths> fitted_widths;
  grid::GridLayoutCache layout_cache;
  std::optional<grid::TableViewport> table_viewport;
  std::uint64_t first_visible_row = 0;
  grid::RowHeightIndex row_heights;

  view::ViewSpec view;
  grid::GridState grid;

  // The shown layout: the display row order and what it reflects.
  DisplayRows display_rows = std::make_shared<compute::RowList>();
  std::vector<view::GroupKey> applied_group_keys;
  std::vector<view::SortKey> applied_sort_keys;
  std::vector<view::FilterRule> applied_filters;
  // Never null; replaced whole, so a layout job can read it while the tab shows it.
  compute::SharedHeaders group_headers =
      std::make_shared<const std::vector<compute::GroupHeader>>();
  std::uint64_t compute_generation = 0;
  std::uint64_t applied_generation = 0;

  // "compute".
  JobSlot<compute::ComputeResult> compute_slot;
  CancelFlag compute_cancel;
  std::optional<Instant> last_compute_start;
  compute::GroupedLayout grouped_layout;
  // "layout": a collapse change on a long header list is laid out on a
  // worker; the grid keeps the old layout until it lands. Each change of the
  // headers or the collapsed set counts up layout_generation, and a result
  // is applied only when made at the current one.
  JobSlot<LayoutJobResult> layout_slot;
  std::uint64_t layout_generation = 0;
  std::optional<compute::PendingGroupLayout> pending_layout;
  JobSlot<compute::PendingLayoutStep> pending_layout_slot;  // its step on a worker
  compute::OrderCache order_cache;

  // A loaded numeric column that the worker turned into text, cast on a
  // worker (unlabelled): the drain waits for it, because the chunks behind
  // the message carry that column as text.
  JobSlot<frame::Column> text_revert_slot;
  std::size_t text_revert_at = 0;

  // A batch of a wide table stacked under the loaded rows on a worker
  // (unlabelled): the append costs a step per column, too long for a frame
  // at a hundred thousand columns. The drain waits for it; `appending` holds
  // the batch (its columns shared with the job) until the result is taken.
  JobSlot<Result<frame::Table>> append_slot;
  std::optional<load_msg::Chunk> appending;

  // Room for a plain display order to grow into while the file loads: an
  // identity list longer than the order, built on a worker (unlabelled; see
  // extend_display_rows).
  JobSlot<compute::RowList> display_room_slot;

  // "rechunk": its result replaces the buffer whole.
  JobSlot<buffer::TableBuffer> rechunk_slot;

  // "agg_fast", "agg_sort": the figures of the selection for the status bar.
  std::optional<grid::CellRect> selection_snapshot;  // the selection they belong to
  SelectionBasis agg_basis;  // what else they depend on, as of the last frame
  std::optional<agg::AggValues> agg_fast_results;
  JobSlot<agg::AggValues> agg_fast_slot;
  std::optional<agg::AggValues> agg_sort_results;
  JobSlot<agg::AggValues> agg_sort_slot;
  // "group_agg": started by the grid for the group rows it shows, polled by
  // the pump; results count only for the compute generation they were made at.
  std::optional<std::vector<agg::GroupAggregates>> group_agg_results;
  JobSlot<agg::GroupAggResult> group_agg_slot;
  std::optional<agg::GroupAggKey> group_agg_key;  // of the request in flight or last answered
  // The table the group jobs read, kept while it shares the tab's chunks.
  std::shared_ptr<const buffer::TableBuffer> group_agg_table;
  std::vector<agg::VisibleGroup> visible_groups;  // filled by the grid while drawing

  // "heights": the line counts of the wrapped rows for row_heights.
  JobSlot<HeightsResult> heights_slot;
  std::optional<grid::WrapRequest> heights_key;  // what the last "heights" job was started for

  // Full-table width samples: "width_scan" once per load checks the current
  // widths against it; the unlabelled width job serves the queued "Fit to
  // data" requests one at a time. Both leave their sample here.
  std::optional<WidthSampleRecord> latest_width_sample;
  // The load worker's sample of the first rows (row_count is how many); the
  // grid's first draw builds its width statistics from it when it still
  // describes the rows it would sample.
  std::optional<WidthSampleRecord> head_width_sample;
  bool widths_outdated = false;  // some automatic width no longer fits the latest sample
  JobSlot<compute::WidthScanResult> width_scan_slot;
  std::deque<grid::WidthFitRequest> width_fit_queue;
  JobSlot<compute::WidthSampleResult> width_fit_slot;
  std::optional<WidthFitInFlight> width_fit_request;  // present while width_fit_slot runs
  std::optional<Instant> width_fit_started;

  // Column conversions. "rechunk", "sentinel_cast" and "reconvert" each
  // replace the buffer with their own copy, so at most one of the three is
  // in flight and none starts while the file loads (a copy of a growing
  // table would drop the rows appended after it).
  JobSlot<PreparedClassification> sentinel_classify_slot;
  // The last background classification as it came (Numeric and Ambiguous
  // classes; a text column it does not list holds no number), overrides not
  // applied, so menus can read a column's class without scanning it. Absent
  // until the classification after the load has finished.
  std::optional<std::vector<numparse::ColumnClass>> text_classes;
  std::vector<std::uint64_t> ambiguous_columns;
  std::vector<PendingConversion> pending_conversions;
  std::vector<std::uint64_t> to_text_columns;
  std::vector<std::uint64_t> type_changed_columns;  // of the running "sentinel_cast"
  // Per type_changed_columns entry: a cast of the reader's own typing (a
  // classification's), whose column keeps its rules. One bit each, as a wide
  // table casts every column.
  std::vector<bool> type_changed_by_reader;
  std::optional<std::uint64_t> converting_column;  // the grid marks it busy
  std::vector<PendingReconvert> pending_reconverts;
  std::vector<PendingReconvert> reconverts_in_flight;  // to undo the overrides of a failed re-read
  std::vector<std::uint64_t> reconverting_columns;
  // Columns whose queued conversion puts back the type a restored view holds
  // for them: the view's rules were made for that type, so they stay.
  std::vector<std::uint64_t> rules_kept_columns;
  JobSlot<ConversionResult> reconvert_slot;
  JobSlot<ConversionResult> sentinel_cast_slot;
  // What the last conversion could not do or lost ("3 cells of price held
  // no number and became empty", a re-read refused); shown for 6 s.
  std::optional<std::string> conversion_notice;
  std::optional<Instant> conversion_notice_at;

  // "search": the hit counts of the display rows searched so far, one chunk
  // of rows per job. A result counts only for the generation and the start
  // position it was made for; the pump restarts the search under a new
  // generation when the query or the display order changes.
  search::SearchProgress search;
  JobSlot<search::SearchResult> search_slot;
  // The table the search's jobs read, one copy shared by its requests while
  // the buffer keeps the same chunks: a copy per request took a reference to
  // every chunk, thousands of cache misses a request on a 100 M-row table.
  // Dropped once nothing is left to search, so it holds no replaced chunks.
  std::shared_ptr<const buffer::TableBuffer> search_table;

  // "copy": the selection's text for the clipboard. One copy runs at a time
  // over all tabs (a new one abandons the old); the finished one waits in
  // copy_done until the window takes it.
  JobSlot<SelectionCopy> copy_slot;
  std::optional<SelectionCopy> copy_done;

  // The cells around the grid's view, read ahead into cell_cache by a job:
  // the grid writes cells_ahead every frame, the pump starts a job when it
  // differs from the request of the last one (cells_ahead_started).
  std::vector<buffer::CellAddress> cells_ahead;
  std::vector<buffer::CellAddress> cells_ahead_started;
  JobSlot<std::vector<buffer::ReadCell>> cells_ahead_slot;

  // Notices.
  std::vector<std::string> auto_typed_columns;
  // The same columns by data column index (parallel to the names): header
  // names may repeat, so the grid finds them by index.
  std::vector<std::uint64_t> auto_typed_column_indices;
  std::optional<std::string> auto_type_format_label;
  std::optional<Instant> auto_type_notice_at;
  std::vector<std::string> dropped_on_type_change;
  std::optional<Instant> dropped_notice_at;
  grid::WatchBanner watch_banner = grid::WatchBanner::None;
  // Why the last Reload could not read the file; the tab kept its rows.
  std::optional<std::string> reload_failure;
  bool show_rules = false;  // the rules and search row shows this tab's rules bar

  // Requests and state of the job pump.
  bool recompute_pending = false;
  bool display_changed = true;  // so the first frame builds the grouped layout
  bool layout_dirty = false;    // the pending layout holds rows not shown yet
  bool columns_changed = false;
  bool agg_fast_wanted = false;
  bool agg_sort_wanted = false;
  bool heights_wanted = false;
  bool width_scan_wanted = false;
  bool rechunk_wanted = false;
  bool ragged_notice_raised = false;
  bool classify_wanted = false;
  // A restored view waits for this tab's column names (set by the app before
  // each pump): the names then end the drain, so the first rows meet its rules.
  bool view_waits_for_names = false;
  std::optional<Instant> last_layout_apply;
  std::optional<Instant> busy_since;  // a compute pending since; see kBusyBannerDelay
  std::optional<Instant> agg_busy_since;
  std::optional<Instant> group_agg_busy_since;

  TabContext gui_context;
  std::optional<LoadLink> load_link;  // last, so a released tab stops its worker first
};

// The process-wide tab counter: starts at 0, each call takes the next value.
std::uint64_t take_tab_id();

// The caption of a tab for `path`: its last component as text (invalid UTF-8
// replaced by U+FFFD), "untitled" when it has none. A trailing separator,
// alone or followed by a single dot, is not a component.
std::string tab_title(const std::filesystem::path& path);

// Builds the tab for `path` (made absolute) and starts its load worker. A
// worker that cannot be started leaves the tab Failed.
TabDocument new_tab_document(const TabContext& context, std::filesystem::path path);

// An independent copy of a tab whose load is Done (callers check): the same
// data, view and layout (the display order shared), empty job slots, the
// grid state reset, no worker.
TabDocument duplicate_tab_document(const TabContext& context, const TabDocument& source,
                                   std::uint64_t tab_id);

// Lets go of a closed tab without the caller waiting for it: its load worker
// is told to stop here, and the tab (the table, its orders, the chunks still
// queued for it, the worker's hand-over to the reaper) is released on the
// background drop thread, as a big tab's release costs the frame that closes
// it tens of milliseconds. Main thread.
void release_tab_in_background(TabDocument tab);

// Expands every group whose range of display positions contains `position`.
void expand_groups_containing_row(TabDocument& tab, std::uint32_t position);

// "{n} column{s} auto-typed" or "{n} column{s} read as {label}" while fewer
// than 6 whole seconds have passed since the notice began; asks for a
// repaint when it is due to disappear.
std::optional<std::string> auto_type_notice_text(const TabDocument& tab, const TabContext& context);

// The layout now shown, for a compute request that only appends group-by
// levels: the headers and the rows shared.
compute::GroupedPrefix clone_column_handle(const DisplayRows& display_rows,
                                           const compute::SharedHeaders& headers,
                                           const std::vector<std::size_t>& applied_group_columns);

}  // namespace velmora::engine
