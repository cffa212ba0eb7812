#include "engine/tab_document.hpp"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "core/background_drop.hpp"
#include "core/cancel.hpp"
#include "core/unicode.hpp"
#include "view/rule_ops.hpp"

namespace velmora::engine {
namespace {

std::atomic<std::uint64_t> g_tab_counter{0};

struct FileMeta {
  std::optional<std::uint64_t> size;
  std::optional<FileTime> modified;
};

FileMeta read_file_meta(const std::filesystem::path& path) {
  FileMeta meta;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return meta;
  meta.size = static_cast<std::uint64_t>(st.st_size);
  if (st.st_mtim.tv_nsec >= 0 && st.st_mtim.tv_nsec < 1000000000) {
    meta.modified = FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                             static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
  }
  return meta;
}

}  // namespace

std::uint64_t take_tab_id() {
  return g_tab_counter.fetch_add(1);
}

std::string tab_title(const std::filesystem::path& path) {
  std::string s = path.native();
  // A trailing separator, alone or followed by one dot, names no component.
  while (!s.empty() && s.back() == '/')
    s.pop_back();
  if (s.size() >= 2 && s.ends_with("/.")) {
    s.resize(s.size() - 1);
    while (!s.empty() && s.back() == '/')
      s.pop_back();
  }
  const std::size_t slash = s.rfind('/');
  const std::string name = slash == std::string::npos ? s : s.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return "untitled";
  return lossy_utf8(name);
}

TabDocument new_tab_document(const TabContext& context, std::filesystem::path path) {
  TabDocument tab;
  tab.title = tab_title(path);
  if (!path.empty()) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec) path = std::move(absolute);
  }
  tab.path = std::move(path);
  tab.gui_context = context;

  auto [msg_tx, msg_rx] = make_channel<LoadMsg>(kLoadChannelCapacity);
  auto [decision_tx, decision_rx] = make_unbounded_channel<ParseDecision>();
  CancelFlag cancel = make_cancel_flag();
  auto panicked = std::make_shared<std::atomic<bool>>(false);

  LoadOptions options;
  tab.first_chunk_bytes = options.first_chunk_bytes;
  const FileMeta meta = read_file_meta(tab.path);
  tab.file_size = meta.size;
  tab.modified = meta.modified;

  LoadWorkerInputs inputs;
  inputs.messages = std::move(msg_tx);
  inputs.decisions = std::move(decision_rx);
  inputs.path = tab.path.native();
  inputs.options = std::move(options);
  inputs.repaint = context.repaint;
  inputs.cancel = cancel;
  inputs.panicked = panicked;
  const LoadWorkerStarter& starter =
      context.start_worker ? context.start_worker : LoadWorkerStarter(start_load_worker_thread);
  WorkerStart started = starter(std::move(inputs));

  tab.tab_id = take_tab_id();
  if (!started.started) {
    // Out of threads: this tab cannot load, the others go on.
    tab.load_status = load_status::Failed{"the load worker could not be started"};
    return tab;
  }
  LoadLink& link = tab.load_link.emplace();
  link.messages = std::move(msg_rx);
  link.cancel = std::move(cancel);
  link.decisions = std::move(decision_tx);
  link.worker = std::move(started.thread);
  link.panicked = std::move(panicked);
  return tab;
}

TabDocument duplicate_tab_document(const TabContext& context, const TabDocument& source,
                                   std::uint64_t tab_id) {
  TabDocument tab;
  tab.tab_id = tab_id;
  tab.title = source.title;
  tab.path = source.path;
  tab.file_size = source.file_size;
  tab.modified = source.modified;

  tab.buffer = buffer::clone_table_buffer(source.buffer);
  tab.data_version = source.data_version;
  tab.load_status = load_status::Done{};
  tab.encoding = source.encoding;
  tab.declared_delimiter = source.declared_delimiter;
  tab.delimiter = source.delimiter;
  tab.lossy = source.lossy;
  tab.first_chunk_bytes = source.first_chunk_bytes;
  tab.first_chunk_stats = source.first_chunk_stats;
  tab.ragged_count = source.ragged_count;
  tab.ragged_rows = source.ragged_rows;
  tab.auto_typed_columns = source.auto_typed_columns;
  tab.auto_typed_column_indices = source.auto_typed_column_indices;
  // The classification's findings describe the data; the conversion queues,
  // jobs and notices belong to the source tab.
  tab.ambiguous_columns = source.ambiguous_columns;
  tab.text_classes = source.text_classes;

  tab.view = source.view;
  tab.row_heights = source.row_heights;
  tab.first_visible_row = source.first_visible_row;
  tab.layout_cache = source.layout_cache;
  tab.fitted_widths = source.fitted_widths;
  // The width and height caches describe the same data; the queued width
  // fits and the jobs in flight stay with the source.
  tab.latest_width_sample = source.latest_width_sample;
  tab.head_width_sample = source.head_width_sample;
  tab.widths_outdated = source.widths_outdated;
  tab.heights_key = source.heights_key;
  // The search state is left empty: the copy's search bar starts closed.

  // The order is shared until either tab recomputes (a new list replaces it).
  tab.display_rows = source.display_rows;
  tab.applied_group_keys = source.applied_group_keys;
  tab.applied_sort_keys = source.applied_sort_keys;
  tab.applied_filters = source.applied_filters;
  tab.group_headers = source.group_headers;
  tab.order_cache = source.order_cache;
  // Generations count per tab: the copy starts at 0 with its layout applied
  // at 0, so "applied == current" holds as it did in the source.
  tab.compute_generation = 0;
  tab.applied_generation = 0;

  tab.gui_context = context;
  return tab;
}

void release_tab_in_background(TabDocument tab) {
  if (tab.load_link) raise_cancel(tab.load_link->cancel);
  drop_in_background(std::move(tab));
}

void expand_groups_containing_row(TabDocument& tab, std::uint32_t position) {
  const std::vector<compute::GroupHeader>& headers = *tab.group_headers;
  bool changed = false;
  // The groups holding the position: the deepest one and its ancestors.
  std::optional<std::size_t> at = compute::innermost_group_at(headers, position);
  while (at) {
    changed |= tab.view.collapsed.erase(compute::group_header_path(headers, *at)) > 0;
    const std::uint32_t parent = headers[*at].parent;
    at = parent < *at ? std::optional<std::size_t>(parent) : std::nullopt;
  }
  // The grouped layout must be rebuilt for the expanded groups to show.
  if (changed) tab.grid.layout_changed = true;
}

std::optional<std::string> auto_type_notice_text(const TabDocument& tab,
                                                 const TabContext& context) {
  if (!tab.auto_type_notice_at) return std::nullopt;
  constexpr Nanos kShown = std::chrono::seconds(6);
  const Instant now = context.now();
  const Nanos elapsed =
      now > *tab.auto_type_notice_at ? Nanos(now - *tab.auto_type_notice_at) : Nanos(0);
  if (std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() >= 6) return std::nullopt;
  context.repaint.request_repaint_after(kShown - elapsed);
  const std::size_t n = tab.auto_typed_columns.size();
  const std::string suffix = n == 1 ? "" : "s";
  std::string text = std::to_string(n) + " column" + suffix;
  if (tab.auto_type_format_label) return text + " read as " + *tab.auto_type_format_label;
  return text + " auto-typed";
}

compute::GroupedPrefix clone_column_handle(const DisplayRows& display_rows,
                                           const compute::SharedHeaders& headers,
                                           const std::vector<std::size_t>& applied_group_columns) {
  return compute::GroupedPrefix{headers, display_rows, applied_group_columns.size()};
}

}  // namespace velmora::engine
