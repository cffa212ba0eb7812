#pragma once
// Drives a tab frame by frame: a clock the test moves, a job spawner the
// test runs, and a scripted load worker whose message channel the test feeds
// itself (no thread, unless a test starts one).

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "compute/compute_worker.hpp"
#include "core/clock.hpp"
#include "core/job.hpp"
#include "engine/pump.hpp"
#include "engine/tab_document.hpp"
#include "frame/chunk.hpp"
#include "frame/table.hpp"

namespace velmora::engine::testing {

// Moves when told to, and optionally by `step` after every reading, so the
// time spent inside one drain can be scripted.
class ScriptedClock final : public Clock {
 public:
  Instant now() const override {
    Instant t = t_;
    t_ += step;
    return t;
  }
  void advance(Nanos d) { t_ += d; }
  Nanos step{0};

 private:
  mutable Instant t_ = Instant(std::chrono::hours(1));
};

// Counts what it was asked to start and keeps the bodies for the test.
class CountingSpawner final : public JobSpawner {
 public:
  enum class Mode { Defer, Drop, Refuse };
  bool spawn(std::function<void()> body) override {
    ++spawned;
    if (mode == Mode::Refuse) return false;
    if (mode == Mode::Defer) bodies.push_back(std::move(body));
    return true;  // Drop: the body dies unrun, as a worker that ends without a result
  }
  void run_all() {
    auto run = std::move(bodies);
    bodies.clear();
    for (auto& b : run)
      b();
  }
  Mode mode = Mode::Defer;
  int spawned = 0;
  std::vector<std::function<void()>> bodies;
};

// The worker's ends of a tab's load link.
struct FakeWorker {
  Sender<LoadMsg> messages;
  Receiver<ParseDecision> decisions;
  CancelRef cancel;
  std::shared_ptr<std::atomic<bool>> panicked;
};

inline frame::Column int_column(std::vector<std::optional<std::int64_t>> cells) {
  frame::ChunkBuilder b(frame::DataType::Int64);
  for (auto& c : cells) {
    if (c) {
      b.push_i64(*c);
    } else {
      b.push_null();
    }
  }
  return frame::Column::from_chunk(b.finish());
}

inline frame::Column text_column(std::vector<std::optional<std::string>> cells) {
  frame::ChunkBuilder b(frame::DataType::Utf8);
  for (auto& c : cells) {
    if (c) {
      b.push_text(*c);
    } else {
      b.push_null();
    }
  }
  return frame::Column::from_chunk(b.finish());
}

// A chunk with a text key column "k" and an integer column "v".
inline frame::Table kv_chunk(std::vector<std::string> keys, std::vector<std::int64_t> values) {
  std::vector<std::optional<std::string>> k(keys.begin(), keys.end());
  std::vector<std::optional<std::int64_t>> v(values.begin(), values.end());
  return *frame::Table::make({"k", "v"}, {text_column(k), int_column(v)});
}

// `n` rows: k = "r<i>", v = first + i.
inline frame::Table rows_chunk(std::size_t n, std::int64_t first = 0) {
  std::vector<std::string> keys;
  std::vector<std::int64_t> values;
  for (std::size_t i = 0; i < n; ++i) {
    keys.push_back("r" + std::to_string(first + static_cast<std::int64_t>(i)));
    values.push_back(first + static_cast<std::int64_t>(i));
  }
  return kv_chunk(keys, values);
}

struct PumpHarness {
  ScriptedClock clock;
  CountingSpawner spawner;
  std::shared_ptr<FakeWorker> worker = std::make_shared<FakeWorker>();
  std::uint64_t row_limit = kMaxTableRows;

  TabContext context() {
    TabContext ctx;
    ctx.clock = &clock;
    ctx.spawner = &spawner;
    ctx.row_limit = row_limit;
    ctx.worker_join_bound = std::chrono::milliseconds(200);
    std::shared_ptr<FakeWorker> w = worker;
    ctx.start_worker = [w](LoadWorkerInputs in) {
      w->messages = std::move(in.messages);
      w->decisions = std::move(in.decisions);
      w->cancel = in.cancel;
      w->panicked = in.panicked;
      return WorkerStart{true, std::nullopt};
    };
    return ctx;
  }

  TabDocument open() { return new_tab_document(context(), "/nonexistent/data.csv"); }

  void send(LoadMsg m) { ASSERT_EQ(worker->messages.try_send(std::move(m)), SendStatus::Sent); }
  void names(std::vector<std::string> n) { send(load_msg::ColumnNames{std::move(n)}); }
  void chunk(frame::Table t) { send(load_msg::Chunk{std::move(t)}); }
  void end() { send(load_msg::End{}); }

  // A loading tab past its column names, ready for chunks.
  TabDocument open_with_names() {
    TabDocument tab = open();
    names({"k", "v"});
    pump_tab_jobs(tab);
    return tab;
  }
};

inline std::vector<std::uint32_t> rows_of(const TabDocument& tab) {
  return *tab.display_rows;
}

inline std::vector<std::uint32_t> iota_rows(std::uint32_t n) {
  std::vector<std::uint32_t> v(n);
  for (std::uint32_t i = 0; i < n; ++i)
    v[i] = i;
  return v;
}

}  // namespace velmora::engine::testing
