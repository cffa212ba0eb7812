#pragma once
// The runner's persistence: a key-value store of texts for the application
// and the widgets' persisted memory, kept together in one file,
// <data dir>/app.ron. Main thread only (a background save writes on the
// writer's thread).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/background_writer.hpp"
#include "core/result.hpp"
#include "core/save_report.hpp"
#include "runner/store_format.hpp"

namespace velmora::runner {

// The application's entries ("velm_prefs", ...).
class KeyValueStore {
 public:
  const std::string* get(std::string_view key) const;
  void set(std::string key, std::string value);
  void remove(std::string_view key);
  const StoreMap& entries() const { return entries_; }

 private:
  friend class PersistedState;
  StoreMap entries_;
};

// Widget state that outlives the process (a table's column widths, ...),
// keyed by widget id; values are texts the owning widget reads and writes.
// Owners that keep typed state in memory register a flush hook, which runs
// before every save so nothing is serialised per frame.
class WidgetMemory {
 public:
  using Id = std::uint64_t;

  const std::string* get(Id id) const;
  void set(Id id, std::string value);
  void remove(Id id);
  std::size_t size() const { return values_.size(); }

  void add_flush_hook(std::function<void(WidgetMemory&)> hook);
  void flush();

 private:
  friend class PersistedState;
  std::map<Id, std::string> values_;
  std::vector<std::function<void(WidgetMemory&)>> hooks_;
};

// Owns both maps and their file. Widget entries live in the file under keys
// with kWidgetPrefix followed by the id in 16 hex digits, so one flat map of
// texts holds everything.
class PersistedState {
 public:
  static constexpr std::string_view kWidgetPrefix = "widget_memory/";
  static constexpr std::string_view kFileName = "app.ron";

  // A state without a file (no data directory): nothing is loaded or saved.
  PersistedState() = default;
  explicit PersistedState(std::filesystem::path file) : file_(std::move(file)) {}

  // Reads the file when there is one. A file that does not parse is moved
  // aside to app.ron.corrupt (so the next save cannot destroy what a person
  // may still want back) and the state starts empty; the error is returned.
  Result<void> load();
  // Flushes widget memory and writes the file when its content changed since
  // the last load or save. Creates the data directory when missing.
  Result<void> save();
  // The same save with the directory, the write and its fsync on `writer`'s
  // thread; the snapshot (flush hooks, the text) is taken here. Its outcome
  // goes to save_report(); a failed write makes the next save write again.
  // writer.flush() waits for it.
  void save_in_background(BackgroundWriter& writer);
  // The outcomes of background saves, for the window to tell a failure.
  SaveReport& save_report() { return *report_; }

  // The combined flat map as written to the file.
  StoreMap to_file_map() const;
  void from_file_map(StoreMap map);

  bool has_file() const { return file_.has_value(); }
  const std::optional<std::filesystem::path>& file() const { return file_; }
  KeyValueStore& store() { return store_; }
  WidgetMemory& widgets() { return widgets_; }
  bool persist_widgets = true;

 private:
  std::optional<std::filesystem::path> file_;
  KeyValueStore store_;
  WidgetMemory widgets_;
  // The text the file should hold now, or nullopt when it already does.
  std::optional<std::string> snapshot();

  std::optional<std::string> last_written_;
  // Raised by a background write that failed; the next save writes again.
  std::shared_ptr<std::atomic<bool>> write_failed_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<SaveReport> report_ = std::make_shared<SaveReport>();
};

}  // namespace velmora::runner
