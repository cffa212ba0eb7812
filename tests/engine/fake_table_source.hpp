#pragma once
// A scripted TableSource for driving the load worker: answers next_batch from
// a list of steps and records every call, so tests can assert what the worker
// asked for and in which order.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/table_source.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"

namespace velmora::engine::testing {

// `rows` rows of Int64 values under the given names.
inline frame::Table int_table(const std::vector<std::string>& names, std::size_t rows) {
  std::vector<frame::Column> cols;
  for (std::size_t c = 0; c < names.size(); ++c) {
    frame::ChunkBuilder b(frame::DataType::Int64);
    for (std::size_t r = 0; r < rows; ++r)
      b.push_i64(static_cast<std::int64_t>(r));
    cols.push_back(frame::Column::from_chunk(b.finish()));
  }
  return *frame::Table::make(names, std::move(cols));
}

inline Error unfit_error(std::string value, std::optional<std::size_t> index, std::string column) {
  std::string text =
      fmt::format("could not parse `{}` as Int64 in column '{}'\n\ndetails", value, column);
  return Error(ErrorKind::Compute, std::move(text),
               ParseFault{ParseFault::Kind::UnfitValue, std::move(value), index, std::move(column),
                          std::nullopt});
}

inline Error ragged_error() {
  return Error(ErrorKind::Compute, "found more fields than defined in record 3",
               ParseFault{ParseFault::Kind::TooManyFields, "", std::nullopt, "", 2});
}

inline Error utf8_error() {
  return Error(ErrorKind::Compute, "invalid utf-8 sequence at byte 12",
               ParseFault{ParseFault::Kind::InvalidUtf8, "", std::nullopt, "", std::nullopt});
}

struct FakeStep {
  Result<std::optional<frame::Table>> result = std::optional<frame::Table>();
  std::vector<std::string> text_columns;  // what take_text_columns hands out after this step
  bool set_cancel = false;                // raise the cancel flag inside next_batch
  bool throws = false;                    // a broken invariant inside the source
  std::function<void()> on_read;          // runs inside next_batch, on the worker's thread
};

inline FakeStep batch(frame::Table t, std::vector<std::string> text_columns = {}) {
  FakeStep s;
  s.result = std::optional<frame::Table>(std::move(t));
  s.text_columns = std::move(text_columns);
  return s;
}
inline FakeStep error(Error e) {
  FakeStep s;
  s.result = tl::unexpected<Error>(std::move(e));
  return s;
}

// Shared between the test and the source, so it outlives the worker's copy.
struct FakeScript {
  SourceEncoding encoding;
  std::optional<char> declared;
  char delimiter = ',';
  std::deque<FakeStep> steps;  // answers in call order; none left = end of data
  // Column types the schema would have after ensure_schema (or from the start
  // when `schema_known`). Only "numeric or not" matters to the worker.
  frame::Schema schema;
  bool schema_known = true;
  std::function<std::optional<RaggedRows>(const Error&)> ragged;
  std::function<Result<std::unique_ptr<TableSource>>(const Error&)> reopen;

  // Written by the worker's thread: read them only after it ended, except
  // `batch_calls`, which a test may watch while the worker runs.
  std::vector<std::string> calls;
  std::atomic<int> batch_calls{0};
  bool released = false;
};

class FakeTableSource final : public TableSource {
 public:
  explicit FakeTableSource(std::shared_ptr<FakeScript> s) : s_(std::move(s)) {}
  ~FakeTableSource() override { s_->released = true; }

  Result<std::optional<frame::Table>> next_batch(bool ignore_errors,
                                                 const CancelFlag& cancel) override {
    s_->calls.push_back(fmt::format("next_batch({:d})", ignore_errors));
    ++s_->batch_calls;
    if (s_->steps.empty()) return std::optional<frame::Table>();
    FakeStep step = std::move(s_->steps.front());
    s_->steps.pop_front();
    if (step.on_read) step.on_read();
    if (step.throws) throw std::logic_error("broken invariant");
    if (step.set_cancel) cancel->store(true);
    pending_text_ = std::move(step.text_columns);
    if (step.result && *step.result) s_->schema_known = true;
    return std::move(step.result);
  }
  std::optional<char> declared_delimiter() const override { return s_->declared; }
  SourceEncoding source_encoding() const override { return s_->encoding; }
  std::optional<char> effective_delimiter() const override { return s_->delimiter; }
  void ensure_schema(bool ignore_errors) override {
    s_->calls.push_back(fmt::format("ensure_schema({:d})", ignore_errors));
    s_->schema_known = true;
  }
  bool is_numeric_column(const std::string& name) const override {
    if (!s_->schema_known) return false;
    for (const frame::Field& f : s_->schema) {
      if (f.name == name) return frame::is_numeric(f.type);
    }
    return false;
  }
  bool force_text_column(const std::string& name) override {
    s_->calls.push_back("force_text_column(" + name + ")");
    if (!s_->schema_known) return false;
    for (frame::Field& f : s_->schema) {
      if (f.name == name) {
        f.type = frame::DataType::Utf8;
        return true;
      }
    }
    return false;
  }
  bool force_text_column_at(std::size_t index) override {
    s_->calls.push_back(fmt::format("force_text_column_at({})", index));
    if (!s_->schema_known || index >= s_->schema.size()) return false;
    s_->schema[index].type = frame::DataType::Utf8;
    return true;
  }
  std::vector<std::size_t> unfit_numeric_columns() override { return {}; }
  std::string column_name_at(std::size_t index) const override {
    return index < s_->schema.size() ? s_->schema[index].name : std::string();
  }
  std::vector<std::string> take_text_columns() override { return std::exchange(pending_text_, {}); }
  std::optional<RaggedRows> recover_ragged_rows(const Error& e) override {
    return s_->ragged ? s_->ragged(e) : std::nullopt;
  }
  Result<std::unique_ptr<TableSource>> reopen_with_detected_encoding(const Error& e) override {
    s_->calls.push_back("reopen");
    if (s_->reopen) return s_->reopen(e);
    return std::unique_ptr<TableSource>();
  }

 private:
  std::shared_ptr<FakeScript> s_;
  std::vector<std::string> pending_text_;
};

}  // namespace velmora::engine::testing
