// Step 1 of the job pump, the load drain, and step 3, the end of loading.

#include <algorithm>
#include <atomic>
#include <numeric>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "compute/compute_worker_rows.hpp"
#include "core/background_drop.hpp"
#include "core/sat_cast.hpp"
#include "core/startup_hold.hpp"
#include "engine/jobs.hpp"
#include "engine/pump.hpp"
#include "engine/pump_steps.hpp"
#include "engine/tab_columns.hpp"
#include "frame/cast.hpp"
#include "view/column_settings.hpp"
#include "view/rule_ops.hpp"

namespace velmora::engine::pump {
namespace {

namespace msg = load_msg;

constexpr std::size_t kRaggedRowsKept = 64;

bool has_any_rule(const view::ViewSpec& v) {
  return !v.sorts.empty() || !v.filters.empty() || !v.group_by.empty();
}

// The shown order was made without any enabled rule, so it is the identity
// over the rows it covers and may simply grow.
bool display_is_plain(const TabDocument& tab) {
  return tab.group_headers->empty() && view::enabled_sort_keys(tab.applied_sort_keys).empty() &&
         view::enabled_filter_rules(tab.applied_filters).empty() &&
         view::enabled_group_columns(tab.applied_group_keys).empty() &&
         (!tab.display_rows || tab.display_rows->size() <= tab.buffer.row_count());
}

// The drain of one frame. `status` is set when the load status changes.
class Drain {
 public:
  explicit Drain(TabDocument& tab) : tab_(tab), ctx_(tab.gui_context), start_(ctx_.now()) {}

  // False when the drain stops for this frame.
  bool handle(LoadMsg& m) {
    return std::visit([this](auto& v) { return on(v); }, m);
  }

  std::optional<LoadStatus> status;
  Instant start() const { return start_; }

  // Takes the append a worker finished. False while it runs, or (with
  // `status` set) when the batch could not be appended. A job that died is
  // made up for here, late but exact.
  bool finish_append() {
    if (!tab_.appending) return true;
    JobPoll<Result<frame::Table>> poll = velmora::poll_job_result(tab_.append_slot);
    if (poll.state == JobState::Pending) return false;
    msg::Chunk m = std::move(*tab_.appending);
    tab_.appending.reset();
    if (!poll.value) return apply_chunk(std::move(m.table), m.ranges) && take_head(m);
    if (!*poll.value) {
      status = load_status::Failed{poll.value->error().message};
      return false;
    }
    const std::uint64_t old_rows = tab_.buffer.row_count();
    drop_in_background(buffer::take_appended_table(tab_.buffer, std::move(**poll.value), m.ranges));
    after_append(m.table, old_rows);
    const bool go_on = take_head(m);
    // The chunk's column and range lists (one entry per column of a wide
    // table) are freed off this thread: the job's copy went first, so this
    // is their last holder.
    drop_in_background(std::move(m));
    return go_on;
  }

 private:
  bool on(msg::ColumnNames& m) {
    buffer::set_column_names(tab_.buffer, std::move(m.names), std::move(m.ranges));
    view::adopt_column_settings(tab_.view, tab_.buffer.column_count(), m.columns);
    // Lists not taken (a view or buffer that had its own) are freed elsewhere.
    drop_in_background(std::move(m));
    ctx_.repaint.request_repaint();
    // With a restored view waiting, the drain ends here, even with a chunk
    // behind the names: the frame applies the view to the names first, so
    // the first rows already meet its rules (a grouped view then groups them
    // as they come, with no compute over the whole table). Otherwise a first
    // chunk already waiting is taken in this frame, so the first frame shows
    // rows.
    return !tab_.view_waits_for_names;
  }
  bool on(msg::Chunk& m) {
    const bool first = !tab_.buffer.has_data();
    if (!admit(m.table)) return false;
    if (!first && tab_.buffer.column_count() >= kAppendJobMinColumns && start_append(m)) {
      return false;  // the drain waits for the append
    }
    if (!apply_chunk(std::move(m.table), m.ranges)) return false;
    if (m.head) take_head_sample(std::move(*m.head), first);
    return true;
  }
  bool on(msg::ParseError& m) {
    status = load_status::ParseError{std::move(m.info)};
    return false;
  }
  bool on(msg::End&) {
    status = load_status::Done{};
    return false;
  }
  bool on(msg::Failed& m) {
    status = load_status::Failed{std::move(m.text)};
    return false;
  }
  bool on(msg::DeclaredDelimiter& m) {
    tab_.declared_delimiter = m.delimiter;
    return true;
  }
  bool on(msg::Encoding& m) {
    tab_.encoding = std::move(m.encoding);
    return true;
  }
  bool on(msg::Delimiter& m) {
    tab_.delimiter = m.delimiter;
    return true;
  }
  bool on(msg::ColumnAsText& m) {
    tab_.columns_changed = true;
    const std::optional<std::size_t> at = column_to_revert(tab_.buffer, m.name, m.index);
    if (!at) return true;
    if (tab_.buffer.row_count() >= kTextRevertJobMinRows) {
      frame::Column numbers = tab_.buffer.frame->column(*at);  // shares the chunks
      tab_.text_revert_at = *at;
      if (spawn_job(
              tab_.text_revert_slot, std::string(),
              [numbers = std::move(numbers)](const std::atomic<bool>&) {
                return std::optional<frame::Column>(frame::cast_to_string(numbers));
              },
              *ctx_.spawner, ctx_.repaint)) {
        return false;  // the drain waits for the text column
      }
    }
    // The column's values changed type: orders cached from them are stale.
    if (put_reverted_column(tab_.buffer, *at,
                            frame::cast_to_string(tab_.buffer.frame->column(*at))))
      tab_.data_version += 1;
    return true;
  }
  bool on(msg::ExtraColumns& m) {
    add_extra_columns(tab_.buffer, m.ragged);
    view::reset_column_settings(tab_.view, tab_.buffer.column_count());
    tab_.columns_changed = true;
    tab_.ragged_count += m.ragged.rows.size();
    for (std::uint64_t row : m.ragged.rows) {
      if (tab_.ragged_rows.size() >= kRaggedRowsKept) break;
      tab_.ragged_rows.push_back(row);
    }
    return true;
  }

  // The worker's sample describes the first rows as they were read: kept
  // only while no column has changed since the first chunk (a change bumps
  // the data version, after which the grid samples on its own).
  void take_head_sample(compute::HeadSample head, bool first) {
    const auto& kept = tab_.head_width_sample;
    if (!first && !(kept && kept->data_version == tab_.data_version)) return;
    tab_.head_width_sample =
        WidthSampleRecord{std::move(head.samples), head.rows, tab_.data_version};
  }

  bool take_head(msg::Chunk& m) {
    if (m.head) take_head_sample(std::move(*m.head), false);
    return true;
  }

  // Starts the append of a later batch on a worker; false when no worker
  // could be started (the caller appends here).
  bool start_append(msg::Chunk& m) {
    const bool started = spawn_job(
        tab_.append_slot, std::string(),
        [table = *tab_.buffer.frame, chunk = m.table](const std::atomic<bool>&) mutable {
          return std::optional<Result<frame::Table>>(
              buffer::appended_table(std::move(table), chunk));
        },
        *ctx_.spawner, ctx_.repaint);
    if (started) tab_.appending = std::move(m);
    return started;
  }

  // The checks before a chunk is appended. False (with `status` set) when
  // the chunk cannot be taken.
  bool admit(const frame::Table& chunk) {
    if (!tab_.first_chunk_stats) {
      tab_.first_chunk_stats = FirstChunkStats{
          sat_cast<std::uint32_t>(static_cast<double>(chunk.height())), tab_.first_chunk_bytes};
    }
    // Checked before appending, so the table never holds rows that 32-bit
    // display indices cannot address.
    if (tab_.buffer.row_count() + chunk.height() > ctx_.row_limit) {
      status = load_status::Failed{row_limit_text(ctx_.row_limit)};
      return false;
    }
    return true;
  }

  // The chunk steps after admit. False (with `status` set) when the chunk
  // cannot be taken. `ranges` came with the chunk: the worker scanned its
  // values.
  bool apply_chunk(frame::Table chunk, std::span<const buffer::ColumnRange> ranges) {
    const std::uint64_t old_rows = tab_.buffer.row_count();
    const frame::Table shared = chunk;  // shares the columns
    if (Result<void> r = buffer::append_batch(tab_.buffer, std::move(chunk), ranges); !r) {
      status = load_status::Failed{r.error().message};
      return false;
    }
    after_append(shared, old_rows);
    return true;
  }

  // What follows the append of `chunk` under `old_rows` rows.
  void after_append(const frame::Table& chunk, std::uint64_t old_rows) {
    const view::ViewSpec& v = tab_.view;
    const bool rules = has_any_rule(v);
    const std::vector<std::size_t> groups = view::enabled_group_columns(v.group_by);
    const std::vector<view::FilterRule> filters = view::enabled_filter_rules(v.filters);
    const bool sorted = rules && !view::enabled_sort_keys(v.sorts).empty();
    view::reset_column_settings(tab_.view, tab_.buffer.column_count());

    if (!rules) {
      // A tree left from rules removed meanwhile must not be shown again.
      drop_pending_layout(tab_);
      if (display_is_plain(tab_)) {
        extend_display_rows(tab_);
      } else {
        tab_.recompute_pending = true;  // the shown order still reflects old rules
      }
    } else if (!sorted && !groups.empty()) {
      group_chunk_incrementally(tab_, chunk, old_rows, groups, filters);
    } else {
      drop_pending_layout(tab_);
      tab_.recompute_pending = true;
    }
  }

  TabDocument& tab_;
  const TabContext& ctx_;
  Instant start_;
};

}  // namespace

Nanos elapsed_since(const TabContext& context, Instant since) {
  const Instant now = context.now();
  return now > since ? Nanos(now - since) : Nanos(0);
}

std::string row_limit_text(std::uint64_t limit) {
  return fmt::format(
      "file has more than {} rows, past the display pipeline's row-index limit — refusing to "
      "load a partial or corrupted view",
      limit);
}

namespace {

// Takes the room a worker built, when it is still larger than the order: its
// first entries are the order itself (a plain order is the identity), so the
// swap changes no row, and the pages behind it were touched off this thread.
void take_display_room(TabDocument& tab) {
  std::optional<compute::RowList> room = poll_job_result(tab.display_room_slot, "");
  if (!room || !tab.display_rows || room->size() < tab.display_rows->size()) return;
  room->resize(tab.display_rows->size());
  drop_in_background(
      std::exchange(tab.display_rows, std::make_shared<compute::RowList>(std::move(*room))));
}

// The rows the whole file will hold, judged from the first chunk's rows per
// byte; 0 when it cannot be told.
std::uint64_t estimated_file_rows(const TabDocument& tab) {
  if (!tab.first_chunk_stats || tab.first_chunk_stats->bytes == 0 || !tab.file_size) return 0;
  const double per_byte = static_cast<double>(tab.first_chunk_stats->rows) /
                          static_cast<double>(tab.first_chunk_stats->bytes);
  return sat_cast<std::uint64_t>(per_byte * static_cast<double>(*tab.file_size));
}

// Asks a worker for a longer identity list, built in parallel in huge pages,
// so growing never copies the whole order into fresh pages on this thread.
// Unless the first chunk's early reservation already holds it, the first
// request is for the whole estimated file and an eighth more; only the
// estimate is touched, so a margin the file does not need costs no memory.
// Beyond that, more room is asked for only when the estimate proves short
// (fifteen sixteenths of the room used), half as much again: room the file
// will not fill is memory the order would keep.
// Not while the window starts: populating tens of MiB of huge pages on the
// pool holds the process's memory map and the cores the first frame needs;
// the next chunk after the first frame asks instead.
void request_display_room(TabDocument& tab, const compute::RowList& rows) {
  if (!tab.display_room_slot.empty() || !is_loading(tab.load_status)) return;
  if (startup_hold().is_closed()) return;
  const std::uint64_t capacity = rows.capacity();
  const std::uint64_t estimate = estimated_file_rows(tab);
  std::uint64_t fill = 0;
  std::uint64_t want = 0;
  if (estimate + estimate / 8 > capacity) {
    fill = estimate;
    want = estimate + estimate / 8;
  } else if (estimate > 0) {
    if (16 * (capacity - rows.size()) > capacity) return;
    want = capacity + capacity / 2;
  } else {
    if (3 * (capacity - rows.size()) > capacity) return;
    want = 2 * capacity;
  }
  const std::uint64_t limit = tab.gui_context.row_limit;
  want = std::min(want, limit);
  // Filled at least to the order's length, so the order moves into it as is.
  fill = std::clamp<std::uint64_t>(fill, std::min<std::uint64_t>(2 * rows.size(), want), want);
  if (want < kDisplayRoomMinRows || want <= capacity) return;
  const TabContext& ctx = tab.gui_context;
  spawn_job(
      tab.display_room_slot, std::string(),
      [fill, want](const std::atomic<bool>&) -> std::optional<compute::RowList> {
        return compute::identity_rows(static_cast<std::size_t>(fill),
                                      static_cast<std::size_t>(want));
      },
      *ctx.spawner, ctx.repaint);
}

// Until the room lands the order grows on this thread, and each step past
// its capacity mapped a new list and unmapped the old one: early in a big
// load, with the pool faulting in columns and the room, those calls waited
// 30-40 ms on the process's memory map. The first chunk, taken before the
// load runs on every core, reserves the estimated file's rows instead, up to
// the context's early bound (address space; only rows that come are touched).
std::size_t early_room(const TabDocument& tab) {
  if (!is_loading(tab.load_status)) return 0;
  const std::uint64_t estimate = estimated_file_rows(tab);
  return static_cast<std::size_t>(std::min<std::uint64_t>(
      {estimate + estimate / 8, tab.gui_context.early_room_rows, tab.gui_context.row_limit}));
}

}  // namespace

void extend_display_rows(TabDocument& tab) {
  const std::size_t n = tab.buffer.row_count();
  take_display_room(tab);
  std::shared_ptr<compute::RowList> own;
  if (tab.display_rows && tab.display_rows.use_count() == 1) {
    // No job holds this list, so growing it is seen by no one; it was made
    // mutable (see DisplayRows), so dropping the const is sound. use_count()
    // is a relaxed read: the fence orders our writes after a job's last reads,
    // which its reference drop released. (gcc's ThreadSanitizer refuses
    // fences; it does not model them either.)
#ifndef __SANITIZE_THREAD__
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
    own = std::const_pointer_cast<compute::RowList>(tab.display_rows);
  } else {
    own = std::make_shared<compute::RowList>();
    if (tab.display_rows) {
      own->reserve(n);
      own->assign(tab.display_rows->begin(), tab.display_rows->end());
    }
    tab.display_rows = own;
  }
  compute::RowList& rows = *own;
  const std::size_t old = rows.size();
  if (old < n) {
    if (n > rows.capacity()) rows.reserve(std::max({n, 2 * rows.capacity(), early_room(tab)}));
    rows.resize(n);
    std::iota(rows.begin() + static_cast<std::ptrdiff_t>(old), rows.end(),
              static_cast<std::uint32_t>(old));
  }
  request_display_room(tab, rows);
}

namespace {

// False while the column is still being cast. A cast that died is done here,
// late but exact.
bool finish_text_revert(TabDocument& tab) {
  if (tab.text_revert_slot.empty()) return true;
  JobPoll<frame::Column> poll = velmora::poll_job_result(tab.text_revert_slot);
  if (poll.state == JobState::Pending) return false;
  buffer::TableBuffer& b = tab.buffer;
  const std::size_t at = tab.text_revert_at;
  if (!b.frame || at >= b.frame->width()) return true;
  frame::Column text =
      poll.value ? std::move(*poll.value) : frame::cast_to_string(b.frame->column(at));
  if (put_reverted_column(b, at, std::move(text))) tab.data_version += 1;
  return true;
}

}  // namespace

bool drain_load(TabDocument& tab) {
  if (!finish_text_revert(tab)) return false;
  Drain drain(tab);
  for (bool go_on = drain.finish_append(); go_on;) {
    TryRecv<LoadMsg> got = tab.load_link->messages.try_recv();
    if (got.status == RecvStatus::Empty) break;
    if (got.status == RecvStatus::Closed) {
      drain.status = load_status::Failed{"load worker stopped unexpectedly"};
      break;
    }
    const bool chunk = std::holds_alternative<msg::Chunk>(*got.value);
    if (!drain.handle(*got.value)) break;
    // The budget is looked at after a chunk only: the other messages are
    // small, and the chunk behind them is what the frame has room for.
    if (chunk && elapsed_since(tab.gui_context, drain.start()) >= kDrainBudget) {
      tab.gui_context.repaint.request_repaint();
      break;
    }
  }
  if (!drain.status) return false;

  const bool ended = !std::holds_alternative<load_status::ParseError>(*drain.status);
  tab.load_status = std::move(*drain.status);
  if (ended) {
    // Stopped as a release stops it: the worker may still have batches to
    // send after a load the pump ended itself.
    LoadLink link = std::move(*tab.load_link);
    tab.load_link.reset();
    if (stop_load_link(link) == WorkerEnd::Panicked) {
      tab.load_status = load_status::Failed{"load worker panicked"};
    }
  }
  return true;
}

void end_of_loading(TabDocument& tab) {
  // Room asked for while loading is not needed any more.
  if (std::optional<compute::RowList> room = poll_job_result(tab.display_room_slot, ""))
    drop_in_background(std::move(*room));
  tab.display_room_slot.clear();
  if (tab.display_rows) compute::release_unused_room(*tab.display_rows);
  tab.heights_wanted = true;
  tab.width_scan_wanted = true;
  tab.last_compute_start.reset();  // a later return to Loading starts unthrottled
  tab.ragged_notice_raised = false;
  if (!is_done(tab.load_status)) return;
  tab.rechunk_wanted = true;
  tab.classify_wanted = true;
  tab.text_classes.reset();  // the new data is classified again
  if (!tab.ragged_rows.empty()) {
    tab.grid.ragged_notice_pending = true;
    tab.ragged_notice_raised = true;
  }
  finish_pending_layout(tab);
}

}  // namespace velmora::engine::pump
