#pragma once
// Builds application records for tests: tabs without load threads, a watch
// link whose far ends the test holds, and small tables made in memory.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app_model/app_state.hpp"
#include "compute/columns.hpp"
#include "core/channel.hpp"
#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"

namespace velmora::app::testing {

// Tabs whose load worker is never started: the tab stays Loading until the
// test sets its status.
inline engine::TabContext threadless_context() {
  engine::TabContext ctx;
  ctx.start_worker = [](engine::LoadWorkerInputs) {
    return engine::WorkerStart{true, std::nullopt};
  };
  return ctx;
}

// A tab record as the tab list holds it, without any load behind it.
inline engine::TabDocument fake_tab(std::filesystem::path path,
                                    engine::LoadStatus status = engine::load_status::Done{}) {
  engine::TabDocument tab;
  tab.tab_id = engine::take_tab_id();
  tab.title = path.filename().string();
  tab.path = std::move(path);
  tab.load_status = std::move(status);
  return tab;
}

// The far ends of the application's watch link.
struct WatchEnds {
  Receiver<watch::WatchCommand> commands;
  Sender<watch::WatchEvent> events;

  std::vector<std::pair<watch::WatchCommand::Kind, std::string>> drain() {
    std::vector<std::pair<watch::WatchCommand::Kind, std::string>> out;
    for (;;) {
      auto r = commands.try_recv();
      if (!r.value) return out;
      out.emplace_back(r.value->kind, r.value->file_path.string());
    }
  }
};

inline WatchEnds attach_watch(AppState& app) {
  auto [cmd_tx, cmd_rx] = make_unbounded_channel<watch::WatchCommand>();
  auto [ev_tx, ev_rx] = make_unbounded_channel<watch::WatchEvent>();
  app.watch = watch::WatchLink{std::move(cmd_tx), std::move(ev_rx)};
  return WatchEnds{std::move(cmd_rx), std::move(ev_tx)};
}

inline AppState app_with_tabs(std::size_t n) {
  AppState app;
  app.tab_context = threadless_context();
  for (std::size_t i = 0; i < n; ++i)
    app.tabs.push_back(fake_tab("/data/t" + std::to_string(i) + ".csv"));
  return app;
}

using compute::testing::text_col;

inline buffer::TableBuffer make_table(std::vector<std::string> names,
                                      std::vector<frame::Column> columns) {
  buffer::TableBuffer t;
  t.names = names;
  t.ranges.own().resize(t.names.size());
  auto table = frame::Table::make(std::move(names), std::move(columns));
  EXPECT_TRUE(table.has_value());
  t.frame = std::move(*table);
  return t;
}

// A fresh directory under the test temp dir, removed with the object.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& name) {
    path = std::filesystem::path(::testing::TempDir()) /
           ("velmora_app_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace velmora::app::testing
