#pragma once
// Drives a tab frame by frame: a clock the test moves, a job spawner the
// test runs, and a scripted load worker whose message channel the test feeds
// itself (no thread, unless a test starts one).

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
// `started` lists the label of every start; `body_labels` runs beside
// `bodies` (a test that edits `bodies` itself must not use run_labelled).
class CountingSpawner final : public JobSpawner {
 public:
  enum class Mode { Defer, Drop, Refuse };
  bool spawn(std::function<void()> body) override { return spawn_labelled("", std::move(body)); }
  bool spawn_labelled(std::string_view label, std::function<void()> body) override {
    ++spawned;
    started.emplace_back(label);
    const Mode m = !mode_only || *mode_only == label ? mode : Mode::Defer;
    if (m == Mode::Refuse) return false;
    if (m == Mode::Defer) {
      bodies.push_back(std::move(body));
      body_labels.emplace_back(label);
    }
    return true;  // Drop: the body dies unrun, as a worker that ends without a result
  }
  void run_all() {
    auto run = std::move(bodies);
    bodies.clear();
    body_labels.clear();
    for (auto& b : run)
      b();
  }
  // Runs the kept jobs of one kind, in start order; the others stay.
  void run_labelled(std::string_view label) {
    std::vector<std::function<void()>> run;
    for (std::size_t i = 0; i < bodies.size();) {
      if (body_labels[i] == label) {
        run.push_back(std::move(bodies[i]));
        bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(i));
        body_labels.erase(body_labels.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    for (auto& b : run)
      b();
  }
  int spawned_of(std::string_view label) const {
    return static_cast<int>(std::count(started.begin(), started.end(), label));
  }
  std::size_t pending(std::string_view label) const {
    return static_cast<std::size_t>(std::count(body_labels.begin(), body_labels.end(), label));
  }
  Mode mode = Mode::Defer;
  std::optional<std::string> mode_only;  // set: `mode` applies to this label only
  int spawned = 0;
  std::vector<std::string> started;
  std::vector<std::function<void()>> bodies;
  std::vector<std::string> body_labels;
};

// The worker's ends of a tab's load link.
struct FakeWorker {
  Sender<LoadMsg> messages;
  Receiver<ParseDecision> decisions;
  CancelFlag cancel;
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
  std::uint64_t early_room_rows = kEarlyRoomRows;

  TabContext context() {
    TabContext ctx;
    ctx.clock = &clock;
    ctx.spawner = &spawner;
    ctx.row_limit = row_limit;
    ctx.early_room_rows = early_room_rows;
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

  // Pumps frames and runs what they start until no job is left (the jobs a
  // finished load starts), then forgets what was started.
  void settle(TabDocument& tab) {
    for (int i = 0; i < 20; ++i) {
      pump_tab_jobs(tab);
      if (spawner.bodies.empty()) break;
      spawner.run_all();
    }
    spawner.spawned = 0;
    spawner.started.clear();
  }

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
