// Steps 4 to 7 of the job pump: "rechunk", "sentinel_classify",
// "sentinel_cast" and "reconvert" — polling, applying and starting them.
//
// The three kinds that replace the buffer whole are serialised: none starts
// while another is in flight, so every job copies the table every earlier
// result left, and a late result can never undo a newer conversion. None
// starts while the file loads or waits at a parse error either: its copy
// would lack the rows appended meanwhile. Queued conversions go before a
// rechunk, which each of them requests again anyway.

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "core/background_drop.hpp"
#include "engine/conversion_jobs.hpp"
#include "engine/conversion_notice.hpp"
#include "engine/conversion_queue.hpp"
#include "engine/jobs.hpp"
#include "engine/pump_steps.hpp"
#include "engine/reconvert.hpp"
#include "view/rule_ops.hpp"

namespace velmora::engine::pump {
namespace {

constexpr std::string_view kRechunk = "rechunk";
constexpr std::string_view kClassify = "sentinel_classify";
constexpr std::string_view kCast = "sentinel_cast";
constexpr std::string_view kReconvert = "reconvert";

bool may_replace_buffer(const TabDocument& tab) {
  return !is_loading(tab.load_status) &&
         !std::holds_alternative<load_status::ParseError>(tab.load_status);
}

// On the job's thread: the sample the grid's statistics take of the new
// table's first rows (compute::grid_sample_row_limit of its column count).
std::optional<ConversionResult> with_head_sample(std::optional<ConversionResult> r) {
  if (r && r->table.frame) r->head = compute::sample_grid_head(r->table);
  return r;
}

// The queues a cast job takes.
struct CastRequests {
  std::vector<PendingConversion> casts;
  std::vector<std::uint64_t> reverts;
};

bool whole_table_job_running(const TabDocument& tab) {
  return !tab.rechunk_slot.empty() || !tab.sentinel_cast_slot.empty() ||
         !tab.reconvert_slot.empty();
}

bool conversions_waiting(const TabDocument& tab) {
  return !tab.pending_conversions.empty() || !tab.to_text_columns.empty() ||
         !tab.pending_reconverts.empty();
}

std::string name_of(const TabDocument& tab, std::uint64_t column) {
  return column < tab.buffer.names.size() ? tab.buffer.names[column] : std::string();
}

// Puts back the type overrides of failed format changes, the latest first,
// so two changes of one column end at the override from before both.
void restore_overrides(TabDocument& tab, const std::vector<PendingReconvert>& requests,
                       const std::vector<bool>& failed) {
  for (std::size_t k = requests.size(); k-- > 0;) {
    if (!failed[k]) continue;
    const PendingReconvert& r = requests[k];
    if (r.column < tab.view.col_type.size()) tab.view.col_type[r.column] = r.previous_type;
  }
}

// The panel's choice stays only where it took effect: when every re-read
// asked under a choice failed, the choice from before it is in force again.
void restore_panel_choice(TabDocument& tab, const std::vector<PendingReconvert>& requests,
                          const std::vector<bool>& failed) {
  for (std::size_t k = requests.size(); k-- > 0;) {
    const PendingReconvert& r = requests[k];
    if (!failed[k] || !r.previous_choice || !(tab.grid.number_format_choice == r.format)) continue;
    bool took = false;
    for (std::size_t j = 0; j < requests.size(); ++j)
      took = took || (!failed[j] && requests[j].previous_choice && requests[j].format == r.format);
    if (!took) tab.grid.number_format_choice = *r.previous_choice;
  }
}

void set_notice(TabDocument& tab, std::vector<std::string> parts) {
  if (parts.empty()) return;
  std::string text;
  for (std::string& p : parts) {
    if (!text.empty()) text += "; ";
    text += p;
  }
  set_conversion_notice(tab, std::move(text));
}

std::vector<std::string> nulled_parts(const TabDocument& tab,
                                      const std::vector<NulledCells>& nulled) {
  std::vector<std::string> parts;
  for (const NulledCells& n : nulled) {
    parts.push_back(fmt::format("{} cell{} of {} held no number and became empty", n.count,
                                n.count == 1 ? "" : "s", name_of(tab, n.column)));
  }
  return parts;
}

// Takes the marks of the columns a finished (or lost) conversion was for:
// the columns among them whose conversion keeps their rules.
absl::flat_hash_set<std::uint64_t> take_rules_kept_marks(TabDocument& tab,
                                                         std::span<const std::uint64_t> columns) {
  absl::flat_hash_set<std::uint64_t> taken;
  std::vector<std::uint64_t>& marks = tab.rules_kept_columns;
  if (marks.empty()) return taken;
  const absl::flat_hash_set<std::uint64_t> done(columns.begin(), columns.end());
  std::erase_if(marks, [&](std::uint64_t c) {
    if (!done.contains(c)) return false;
    taken.insert(c);
    return true;
  });
  return taken;
}

bool has_rule_on(const view::ViewSpec& v, std::uint64_t column) {
  auto on = [column](const auto& rules) {
    return std::any_of(rules.begin(), rules.end(),
                       [column](const auto& r) { return r.col == column; });
  };
  return on(v.sorts) || on(v.filters) || on(v.group_by);
}

// The steps "sentinel_cast" and "reconvert" share: the result's table
// replaces the buffer, a rechunk is asked for, caches keyed by the data are
// dropped, and the rules on each changed column are removed with a note —
// except on a column whose conversion no person asked for (a restored type
// put back, the reader's own typing): they stay, and the rows are computed
// again under the new values; only a filter with a text operand goes when
// the column now holds numbers.
// The full width scan runs again: the one of the load saw a text column, and
// the statistics built anew sample only the first rows, so a fraction or a
// longer number further down would not be shown.
// `by_reader[k]` tells that changed[k] was cast by the reader's own typing
// (shorter or empty where none was).
void apply_table_result(TabDocument& tab, ConversionResult& result,
                        const std::vector<std::uint64_t>& changed,
                        const std::vector<bool>& by_reader = {}) {
  drop_in_background(std::exchange(tab.buffer, std::move(result.table)));
  tab.rechunk_wanted = true;
  tab.data_version += 1;
  tab.width_scan_slot.clear();  // a scan of the old table describes nothing shown
  tab.width_scan_wanted = true;
  tab.layout_cache.statistics.reset();
  tab.fitted_widths.reset();
  if (result.head) {
    drop_in_background(std::exchange(
        tab.head_width_sample,
        WidthSampleRecord{std::move(result.head->samples), result.head->rows, tab.data_version}));
  }
  std::vector<std::string> notes;
  const view::ViewSpec& v = tab.view;
  const bool rules = !v.sorts.empty() || !v.filters.empty() || !v.group_by.empty();
  const absl::flat_hash_set<std::uint64_t> kept = take_rules_kept_marks(tab, changed);
  for (std::size_t k = 0; rules && k < changed.size(); ++k) {
    const std::uint64_t column = changed[k];
    const auto col = static_cast<std::size_t>(column);
    std::vector<std::string> dropped;
    if (!kept.contains(column) && !(k < by_reader.size() && by_reader[k])) {
      dropped = view::drop_column_rules(tab.view, col, name_of(tab, column), tab.grid.view_changed);
    } else {
      // Kept, but a text operand cannot match numbers.
      if (has_rule_on(v, column)) tab.grid.view_changed = true;
      if (holds_numbers(tab, column))
        dropped =
            view::drop_text_filters(tab.view, col, name_of(tab, column), tab.grid.view_changed);
    }
    notes.insert(notes.end(), std::make_move_iterator(dropped.begin()),
                 std::make_move_iterator(dropped.end()));
  }
  if (!notes.empty()) {
    tab.dropped_on_type_change = std::move(notes);
    tab.dropped_notice_at = tab.gui_context.now();
  }
}

void apply_cast_result(TabDocument& tab, ConversionResult result) {
  tab.converting_column.reset();
  const std::vector<std::uint64_t> changed = std::exchange(tab.type_changed_columns, {});
  const std::vector<bool> by_reader = std::exchange(tab.type_changed_by_reader, {});
  std::vector<NulledCells> nulled = std::move(result.nulled);
  apply_table_result(tab, result, changed, by_reader);
  set_notice(tab, nulled_parts(tab, nulled));
}

void apply_reconvert_result(TabDocument& tab, ConversionResult result) {
  const std::vector<std::uint64_t> columns = std::exchange(tab.reconverting_columns, {});
  const std::vector<PendingReconvert> requests = std::exchange(tab.reconverts_in_flight, {});
  std::vector<bool> failed(requests.size(), false);
  for (const FailedColumn& f : result.failed)
    if (f.request < failed.size()) failed[f.request] = true;
  // A column the file could not give again keeps its values, its format and
  // its rules: a refused re-read must not look like a done one.
  std::vector<std::uint64_t> changed;
  std::vector<std::uint64_t> kept;
  for (std::size_t k = 0; k < requests.size() && k < columns.size(); ++k)
    (failed[k] ? kept : changed).push_back(columns[k]);
  take_rules_kept_marks(tab, kept);
  restore_overrides(tab, requests, failed);
  restore_panel_choice(tab, requests, failed);

  std::vector<std::string> parts;
  for (const FailedColumn& f : result.failed) {
    if (f.request >= requests.size()) continue;
    parts.push_back(fmt::format("Could not re-read {}: {}; its number format is unchanged",
                                name_of(tab, requests[f.request].column), f.reason));
  }
  std::vector<NulledCells> nulled = std::move(result.nulled);
  if (!changed.empty()) apply_table_result(tab, result, changed);
  std::vector<std::string> lost = nulled_parts(tab, nulled);
  parts.insert(parts.end(), lost.begin(), lost.end());
  set_notice(tab, std::move(parts));
}

template <class T>
JobState poll_slot(JobSlot<T>& slot, std::string_view label, std::optional<T>& out) {
  JobPoll<T> poll = velmora::poll_job_result(slot);
  if (poll.state == JobState::Died) report_dead_worker(std::string(label));
  out = std::move(poll.value);
  return poll.state;
}

}  // namespace

void run_rechunk_step(TabDocument& tab) {
  if (std::optional<buffer::TableBuffer> r = poll_job_result(tab.rechunk_slot, kRechunk)) {
    // The chunks the new buffer merged are freed with the old one: off this thread.
    drop_in_background(std::exchange(tab.buffer, std::move(*r)));
  }
  if (!tab.rechunk_wanted || !may_replace_buffer(tab) || whole_table_job_running(tab) ||
      conversions_waiting(tab)) {
    return;
  }
  const TabContext& ctx = tab.gui_context;
  auto body = [table = buffer::clone_table_buffer(tab.buffer)](
                  const std::atomic<bool>&) mutable -> std::optional<buffer::TableBuffer> {
    return rechunk_job(std::move(table));
  };
  if (spawn_job(tab.rechunk_slot, std::string(kRechunk), std::move(body), *ctx.spawner,
                ctx.repaint)) {
    tab.rechunk_wanted = false;
  }
}

void run_classify_step(TabDocument& tab) {
  if (auto r = poll_job_result(tab.sentinel_classify_slot, kClassify)) {
    apply_classification(tab, std::move(*r), tab.gui_context.now());
  }
  if (!tab.classify_wanted || !tab.sentinel_classify_slot.empty()) return;
  const TabContext& ctx = tab.gui_context;
  const auto delimiter = static_cast<std::uint8_t>(tab.delimiter.value_or('\0'));
  auto body = [table = buffer::clone_table_buffer(tab.buffer),
               delimiter](const std::atomic<bool>&) -> std::optional<PreparedClassification> {
    return prepare_classification(sentinel_classify_job(table, delimiter), table.names);
  };
  if (spawn_job(tab.sentinel_classify_slot, std::string(kClassify), std::move(body), *ctx.spawner,
                ctx.repaint)) {
    tab.classify_wanted = false;
  }
}

void run_cast_step(TabDocument& tab) {
  std::optional<ConversionResult> result;
  const JobState state = poll_slot(tab.sentinel_cast_slot, kCast, result);
  if (result) {
    apply_cast_result(tab, std::move(*result));
  } else if (state == JobState::Died) {
    // Nothing is converting any more: the grid must not mark the column busy.
    tab.converting_column.reset();
    take_rules_kept_marks(tab, tab.type_changed_columns);
    tab.type_changed_columns.clear();
    tab.type_changed_by_reader.clear();
  }
  if (tab.pending_conversions.empty() && tab.to_text_columns.empty()) return;
  if (!may_replace_buffer(tab) || whole_table_job_running(tab)) return;

  // Shared with the job rather than copied into it (a wide table queues a
  // cast per column); taken back when no thread could be started.
  auto requests = std::make_shared<CastRequests>(CastRequests{
      std::exchange(tab.pending_conversions, {}), std::exchange(tab.to_text_columns, {})});
  std::vector<std::uint64_t>& changed = tab.type_changed_columns;
  changed.clear();
  changed.reserve(requests->casts.size() + requests->reverts.size());
  for (const PendingConversion& p : requests->casts)
    changed.push_back(p.column);
  changed.insert(changed.end(), requests->reverts.begin(), requests->reverts.end());
  std::vector<bool>& by_reader = tab.type_changed_by_reader;
  by_reader.clear();
  for (const PendingConversion& p : requests->casts)
    by_reader.push_back(p.target_type.has_value());
  tab.converting_column = changed.front();

  const TabContext& ctx = tab.gui_context;
  auto body = [requests, table = buffer::clone_table_buffer(tab.buffer)](
                  const std::atomic<bool>&) mutable -> std::optional<ConversionResult> {
    return with_head_sample(sentinel_cast_job(std::move(requests->casts), std::move(table),
                                              std::move(requests->reverts)));
  };
  if (!spawn_job(tab.sentinel_cast_slot, std::string(kCast), std::move(body), *ctx.spawner,
                 ctx.repaint)) {
    // No thread now (the body never ran): the requests wait for a later frame.
    tab.pending_conversions = std::move(requests->casts);
    tab.to_text_columns = std::move(requests->reverts);
    tab.type_changed_columns.clear();
    tab.type_changed_by_reader.clear();
    tab.converting_column.reset();
  }
}

void run_reconvert_step(TabDocument& tab) {
  std::optional<ConversionResult> result;
  const JobState state = poll_slot(tab.reconvert_slot, kReconvert, result);
  if (result) {
    apply_reconvert_result(tab, std::move(*result));
  } else if (state == JobState::Died) {
    // The columns kept their values, so they keep their formats too.
    const std::vector<PendingReconvert> lost = std::exchange(tab.reconverts_in_flight, {});
    restore_overrides(tab, lost, std::vector<bool>(lost.size(), true));
    restore_panel_choice(tab, lost, std::vector<bool>(lost.size(), true));
    take_rules_kept_marks(tab, tab.reconverting_columns);
    tab.reconverting_columns.clear();
  }
  if (tab.pending_reconverts.empty() || !tab.reconvert_slot.empty()) return;
  if (tab.path.empty()) {
    const std::vector<PendingReconvert> dropped = std::exchange(tab.pending_reconverts, {});
    restore_overrides(tab, dropped, std::vector<bool>(dropped.size(), true));
    restore_panel_choice(tab, dropped, std::vector<bool>(dropped.size(), true));
    return;
  }
  if (!may_replace_buffer(tab) || whole_table_job_running(tab)) return;

  ReconvertRequest req;
  req.requests = std::exchange(tab.pending_reconverts, {});
  tab.reconverting_columns.clear();
  for (const PendingReconvert& r : req.requests) {
    tab.reconverting_columns.push_back(r.column);
    req.names.push_back(name_of(tab, r.column));
  }
  req.table = buffer::clone_table_buffer(tab.buffer);
  req.path = tab.path;
  req.loaded_stamp.size = tab.file_size;
  if (tab.modified) {
    req.loaded_stamp.mtime_seconds = tab.modified->seconds;
    req.loaded_stamp.mtime_nanos = tab.modified->nanos;
  }
  req.encoding = tab.encoding;
  tab.reconverts_in_flight = req.requests;

  const TabContext& ctx = tab.gui_context;
  auto body = [req = std::move(req)](
                  const std::atomic<bool>& cancel) mutable -> std::optional<ConversionResult> {
    return with_head_sample(reconvert_job(std::move(req), cancel));
  };
  if (!spawn_job(tab.reconvert_slot, std::string(kReconvert), std::move(body), *ctx.spawner,
                 ctx.repaint)) {
    tab.pending_reconverts = std::exchange(tab.reconverts_in_flight, {});
    tab.reconverting_columns.clear();
  }
}

}  // namespace velmora::engine::pump
