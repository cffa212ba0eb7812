/*
 * Keeps application texts and widget texts in two maps and moves them to and from one file.
 * Loading fills both maps; either kind of save first runs the flush hooks, then encodes the merged
 * map and skips the write when the text matches the last one recorded. A background write shares
 * just a failure flag and a report object with this state, so the maps stay on the calling thread.
 */
#include "runner/store.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "core/files.hpp"

namespace velmora::runner {

const std::string* KeyValueStore::get(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void KeyValueStore::set(std::string key, std::string value) {
  entries_.insert_or_assign(std::move(key), std::move(value));
}

void KeyValueStore::remove(std::string_view key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
}

const std::string* WidgetMemory::get(Id id) const {
  auto it = values_.find(id);
  return it == values_.end() ? nullptr : &it->second;
}

void WidgetMemory::set(Id id, std::string value) {
  values_.insert_or_assign(id, std::move(value));
}

void WidgetMemory::remove(Id id) {
  values_.erase(id);
}

void WidgetMemory::add_flush_hook(std::function<void(WidgetMemory&)> hook) {
  hooks_.push_back(std::move(hook));
}

// Hooks run in registration order, and what they set lands in values_ before snapshot encodes it.
void WidgetMemory::flush() {
  for (auto& hook : hooks_)
    hook(*this);
}

StoreMap PersistedState::to_file_map() const {
  StoreMap map;
  for (const auto& [key, value] : store_.entries_) {
    // An application key in the widget namespace would be read back as widget
    // memory; the namespace belongs to the runner.
    if (key.starts_with(kWidgetPrefix)) continue;
    map.emplace(key, value);
  }
  if (persist_widgets) {
    for (const auto& [id, value] : widgets_.values_) {
      // Zero padding gives every id a key of equal length: 255 becomes
      // widget_memory/00000000000000ff.
      map.emplace(fmt::format("{}{:016x}", kWidgetPrefix, id), value);
    }
  }
  return map;
}

// Replaces both maps instead of merging, so entries set before a load are dropped; flush hooks
// stay registered.
void PersistedState::from_file_map(StoreMap map) {
  store_.entries_.clear();
  widgets_.values_.clear();
  for (auto& [key, value] : map) {
    if (!key.starts_with(kWidgetPrefix)) {
      store_.entries_.emplace(key, std::move(value));
      continue;
    }
    std::string_view hex = std::string_view(key).substr(kWidgetPrefix.size());
    WidgetMemory::Id id = 0;
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), id, 16);
    // The whole suffix must be hex that fits 64 bits; any other widget key is skipped without
    // failing the load.
    if (ec != std::errc() || end != hex.data() + hex.size() || hex.empty()) continue;
    // With persist_widgets off, stored widget entries are ignored here and also left out of the
    // next text written.
    if (persist_widgets) widgets_.values_.emplace(id, std::move(value));
  }
}

Result<void> PersistedState::load() {
  if (!file_) return {};
  std::ifstream in(*file_, std::ios::binary);
  if (!in) {
    // A missing file is a normal first start, not an error.
    if (errno == ENOENT) return {};
    return fail(ErrorKind::Io,
                fmt::format("cannot read {}: {}", file_->string(), std::strerror(errno)));
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  auto decoded = decode_store(text);
  if (!decoded) {
    std::filesystem::path aside = *file_;
    aside += ".corrupt";
    std::error_code ec;
    std::filesystem::rename(*file_, aside, ec);
    return fail(ErrorKind::Compute,
                fmt::format("{}: {}; moved aside", file_->string(), decoded.error().message));
  }
  from_file_map(std::move(*decoded));
  // Encoded again from the maps, not copied from the file, so it compares equal to what snapshot
  // builds while nothing has changed.
  last_written_ = encode_store(to_file_map());
  return {};
}

std::optional<std::string> PersistedState::snapshot() {
  widgets_.flush();
  // Entries that are not valid UTF-8 cannot be stored; the rest still are.
  std::string text = encode_store(to_file_map());
  // The exchange reads and clears the flag in one step, so a failure raised by the writer's thread
  // is not lost between the two. Forgetting last_written_ then forces a write even if the text is
  // unchanged.
  if (write_failed_->exchange(false)) last_written_.reset();
  if (last_written_ && *last_written_ == text) return std::nullopt;
  return text;
}

namespace {

Result<void> write_store_file(const std::filesystem::path& file, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    return fail(ErrorKind::Io,
                fmt::format("cannot create {}: {}", file.parent_path().string(), ec.message()));
  }
  return atomic_write_file(file, text);
}

}  // namespace

Result<void> PersistedState::save() {
  if (!file_) return {};
  std::optional<std::string> text = snapshot();
  if (!text) return {};
  auto written = write_store_file(*file_, *text);
  if (!written) return written;
  // Recorded only after success, so a failed save is tried again by the next call.
  last_written_ = std::move(text);
  return {};
}

void PersistedState::save_in_background(BackgroundWriter& writer) {
  if (!file_) return;
  std::optional<std::string> text = snapshot();
  if (!text) return;
  // Taken as written; a failed write raises the flag and the next save
  // writes again.
  last_written_ = text;
  // The job owns its path and text and shares the flag and report, so it never touches this object
  // and may outlive it.
  writer.submit(
      *file_, [file = *file_, text = std::move(*text), failed = write_failed_, report = report_] {
        auto written = write_store_file(file, text);
        if (!written) failed->store(true);
        report->report(written ? SaveOutcome{} : SaveOutcome{false, written.error().message});
        return written.has_value();
      });
}

}  // namespace velmora::runner
