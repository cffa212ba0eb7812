// CPU time of one frame of the synthetic table at 1920x1080, headless: the
// ImGui frame, the table's layout and the delegate's drawing, and ImGui's
// draw-data build. Each frame shows a new place (a scrolled frame). The row
// count must barely matter: rows are found by binary search.
//
//   vl-table-bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

#include <map>
#include <memory>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "runner/frame.hpp"
#include "runner/store.hpp"
#include "synthetic_table.hpp"
#include "vl_table/table.hpp"

namespace {

using namespace vl_table;

const demo::SyntheticRows& rows_of(std::uint64_t n) {
  static std::map<std::uint64_t, std::unique_ptr<demo::SyntheticRows>> cache;
  auto& slot = cache[n];
  if (!slot) slot = std::make_unique<demo::SyntheticRows>(n);
  return *slot;
}

void BM_TableFrame(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  const bool same_text = state.range(1) != 0;
  const demo::SyntheticRows& rows = rows_of(n);
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1920, 1080);
  io.DeltaTime = 1.0f / 60;
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);

  velmora::runner::WidgetMemory widgets;
  TableMemory memory(&widgets);
  demo::SyntheticTable table(rows, 12, same_text ? 1000 : 0);
  std::uint64_t frame_number = 0;
  std::size_t vertices = 0;
  auto frame = [&] {
    velmora::runner::FrameInput in;
    in.dt = 1.0 / 60;
    velmora::runner::Frame f(in, velmora::runner::Frame::Info{}, velmora::RepaintHandle(), widgets);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    TableConfig config = table.config();
    config.row_anchor = RowAnchor{(frame_number++ * 7'919'993ULL) % n, 0.0f};
    TableUi ui{f, memory};
    Region region = Region::from_current_window(1);
    table_show(ui, region, config, table);
    ImGui::End();
    ImGui::Render();
    vertices = static_cast<std::size_t>(ImGui::GetDrawData()->TotalVtxCount);
  };
  for (int k = 0; k < 5; ++k)
    frame();  // size the columns, settle the windows
  for (auto _ : state)
    frame();
  state.counters["vertices"] = static_cast<double>(vertices);
  ImGui::DestroyContext(ctx);
}

// Args: rows, and whether cell text is the same for every size (so only
// the row count differs) or follows the row numbers (more digits further down).
BENCHMARK(BM_TableFrame)
    ->ArgNames({"rows", "same_text"})
    ->ArgsProduct({{1'000, 100'000'000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
