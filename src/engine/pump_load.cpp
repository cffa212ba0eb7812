// Step 1 of the job pump, the load drain, and step 3, the end of loading.

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/sat_cast.hpp"
#include "engine/pump.hpp"
#include "engine/pump_steps.hpp"
#include "engine/tab_columns.hpp"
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
  return tab.group_headers.empty() && view::enabled_sort_keys(tab.applied_sort_keys).empty() &&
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

 private:
  bool on(msg::ColumnNames& m) {
    buffer::set_column_names(tab_.buffer, std::move(m.names));
    view::reset_column_settings(tab_.view, tab_.buffer.column_count());
    ctx_.repaint.request_repaint();
    // A first chunk already waiting behind the names is taken in the same
    // frame, so the first frame that can show rows shows them; the names are
    // drawn on their own only while the rows are still being read.
    return true;
  }
  bool on(msg::Chunk& m) {
    if (!apply_chunk(std::move(m.table))) return false;
    if (elapsed_since(ctx_, start_) >= kDrainBudget) {
      ctx_.repaint.request_repaint();
      return false;
    }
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
    // The column's values changed type: orders cached from them are stale.
    if (revert_column_to_text(tab_.buffer, m.name, m.index)) tab_.data_version += 1;
    tab_.columns_changed = true;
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

  // The chunk steps. False (with `status` set) when the chunk cannot be taken.
  bool apply_chunk(frame::Table chunk) {
    if (!tab_.first_chunk_stats) {
      tab_.first_chunk_stats = FirstChunkStats{
          sat_cast<std::uint32_t>(static_cast<double>(chunk.height())), tab_.first_chunk_bytes};
    }
    const std::uint64_t old_rows = tab_.buffer.row_count();
    const view::ViewSpec& v = tab_.view;
    const bool rules = has_any_rule(v);
    const std::vector<std::size_t> groups = view::enabled_group_columns(v.group_by);
    const std::vector<view::FilterRule> filters = view::enabled_filter_rules(v.filters);
    const bool sorted = rules && !view::enabled_sort_keys(v.sorts).empty();
    std::optional<frame::Table> copy;
    if (!sorted && !groups.empty()) copy = chunk;  // shares the columns

    // Checked before appending, so the table never holds rows that 32-bit
    // display indices cannot address.
    if (old_rows + chunk.height() > ctx_.row_limit) {
      status = load_status::Failed{row_limit_text(ctx_.row_limit)};
      return false;
    }
    if (Result<void> r = buffer::append_batch(tab_.buffer, std::move(chunk)); !r) {
      status = load_status::Failed{r.error().message};
      return false;
    }
    view::reset_column_settings(tab_.view, tab_.buffer.column_count());

    if (!rules) {
      // A tree left from rules removed meanwhile must not be shown again.
      tab_.pending_layout.reset();
      tab_.layout_dirty = false;
      if (display_is_plain(tab_)) {
        extend_display_rows(tab_);
      } else {
        tab_.recompute_pending = true;  // the shown order still reflects old rules
      }
    } else if (copy) {
      group_chunk_incrementally(tab_, *copy, old_rows, groups, filters);
    } else {
      tab_.pending_layout.reset();
      tab_.recompute_pending = true;
    }
    return true;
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

void extend_display_rows(TabDocument& tab) {
  const std::size_t n = tab.buffer.row_count();
  std::shared_ptr<compute::RowList> own;
  if (tab.display_rows && tab.display_rows.use_count() == 1) {
    // No job holds this list, so growing it is seen by no one; it was made
    // mutable (see DisplayRows), so dropping the const is sound.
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
  for (std::size_t r = rows.size(); r < n; ++r)
    rows.push_back(static_cast<std::uint32_t>(r));
}

bool drain_load(TabDocument& tab) {
  Drain drain(tab);
  for (;;) {
    TryRecv<LoadMsg> got = tab.load_link->messages.try_recv();
    if (got.status == RecvStatus::Empty) break;
    if (got.status == RecvStatus::Closed) {
      drain.status = load_status::Failed{"load worker stopped unexpectedly"};
      break;
    }
    if (!drain.handle(*got.value)) break;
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
