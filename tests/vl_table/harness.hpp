/*
 * Lets a test drive the table through complete ImGui frames and then look at what it drew. Events
 * pushed into the collector wait until the next call of show, which runs through present; there
 * the input is taken once, while the update may run in several passes before the frame is
 * rendered. The delegate's callbacks fill the Recorder's lists, which show empties at the start of
 * each pass, so they describe the last pass. Scroll offsets and column widths live in memory
 * objects that last for the whole test, so one frame carries on from the one before.
 */
#pragma once
// Headless ImGui frames with the table: input goes through the runner's
// event layer (SDL events built by hand), frames run the way the runner runs
// them (discard and rerun included), and a recording delegate keeps what the
// table asked it to draw.

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "runner/frame_passes.hpp"
#include "runner/headless_gui.hpp"
#include "runner/store.hpp"
#include "vl_table/table.hpp"

namespace vl_table::testing {

using velmora::runner::testing::button_event;
using velmora::runner::testing::key_event;
using velmora::runner::testing::motion_event;
using velmora::runner::testing::wheel_event;

inline constexpr Id kHostRegion = 0x686f7374;  // "host"

// Records every call; cells place content of a chosen width per column.
class Recorder : public TableDelegate {
 public:
  struct Cell {
    std::uint64_t row = 0, col = 0;
    ImRect max, clip;
    bool sizing = false;
  };
  struct Row {
    std::uint64_t row = 0;
    ImRect rect, clip;
  };
  struct Header {
    HeaderCellInfo info;
    ImRect max, clip;
  };

  // Gives the offset of a row's top edge, by default 20 points per row to match
  // default_row_height. It is a double because offsets near 2e9 points, as with 100 million rows,
  // are beyond what a float can hold to the point.
  std::function<double(std::uint64_t)> top = [](std::uint64_t r) {
    return 20.0 * static_cast<double>(r);
  };
  std::map<std::uint64_t, float> content;  // column -> width its cells place
  std::function<void(Region&, const CellInfo&)> on_cell;

  std::vector<PrepareInfo> prepares;
  int sizing_cells_total = 0;  // over every pass, never cleared
  std::vector<PrepareInfo> all_prepares;
  std::vector<Row> rows;
  std::vector<Cell> cells;
  std::vector<Header> headers;

  // Leaves all_prepares and sizing_cells_total alone, so these also count passes that were
  // discarded. The settings top, content and on_cell stay as well.
  void clear() {
    prepares.clear();
    rows.clear();
    cells.clear();
    headers.clear();
  }
  void prepare(const PrepareInfo& info) override {
    prepares.push_back(info);
    all_prepares.push_back(info);
  }
  void header_cell(Region& cell, const HeaderCellInfo& info) override {
    headers.push_back({info, cell.max_rect(), cell.clip_rect()});
  }
  void row_hook(Region& row, std::uint64_t row_nr) override {
    rows.push_back({row_nr, row.max_rect(), row.clip_rect()});
  }
  void body_cell(Region& cell, const CellInfo& info) override {
    cells.push_back(
        {info.row_nr, info.col_nr, cell.max_rect(), cell.clip_rect(), cell.sizing_pass()});
    if (cell.sizing_pass()) ++sizing_cells_total;
    // Marks an area of the chosen width as used, as real content would, so that the table can
    // measure the column. A column without an entry marks nothing.
    if (auto it = content.find(info.col_nr); it != content.end()) {
      const ImVec2 at = cell.max_rect().Min;
      cell.mark_used(ImRect(at, ImVec2(at.x + it->second, at.y + 10)));
    }
    if (on_cell) on_cell(cell, info);
  }
  double row_top(ImGuiContext*, Id, std::uint64_t r) override { return top(r); }
  float default_row_height() const override { return 20.0f; }

  // Returns null if the row was not drawn in the last pass. The pointer leads into rows and is no
  // longer valid once the list grows or is cleared.
  const Row* find_row(std::uint64_t r) const {
    for (const Row& row : rows)
      if (row.row == r) return &row;
    return nullptr;
  }
};

class TableHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither reads nor writes window settings, so no test inherits a
    // layout from an earlier run.
    io.IniFilename = nullptr;
    velmora::runner::install_imgui_platform(io);
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, which must exist before the first frame; there
    // is no renderer here to request it. The pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  }
  void TearDown() override { ImGui::DestroyContext(ctx_); }

  // The event takes effect only in the next presented frame. A failed assertion here leaves push
  // but not the calling test, which runs on and is reported as failed.
  void push(const SDL_Event& e) { ASSERT_TRUE(collector_.push(e)); }

  // One presented frame of `update` inside a window covering the display.
  velmora::runner::Frame::Outputs present(
      const std::function<void(velmora::runner::Frame&)>& update) {
    using namespace velmora::runner;
    FrameInput in = collector_.take_frame(now_, 1.0f);
    // Time advances by a fixed step and not by the real clock, so motion such as coasting comes
    // out the same on every run.
    now_ += dt_;
    in.dt = dt_;
    Frame frame(in, Frame::Info{}, velmora::RepaintHandle(), widgets_);
    ImGuiIO& io = ImGui::GetIO();
    PassSteps steps;
    steps.begin = [&](int pass) {
      // Only the first pass gets the full time step. A repeated pass belongs to the same frame and
      // must not count that time again, but ImGui needs a step above zero, hence the tiny one.
      feed_imgui(io, collector_, in, {display_.x, display_.y, 1.0f, pass == 0 ? dt_ : 1e-4f});
      ImGui::NewFrame();
      hide_consumed_from_imgui(io, collector_, in);
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(display_);
      ImGui::Begin("host", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings);
    };
    // Closes a discarded pass without rendering it, so that the next pass can call NewFrame again.
    steps.drop = [] {
      ImGui::End();
      ImGui::EndFrame();
    };
    passes_ = run_frame_passes(frame, steps, update);
    // Closes the host window of the pass that is kept; the discarded ones were closed by the drop
    // step.
    ImGui::End();
    in.set_consume_hook(nullptr);
    ImGui::Render();
    last_input_wheel_ = in.wheel;
    return frame.outputs();
  }

  // Shows `config` (copied per pass, as a caller builds it anew) in the
  // region `make_region` gives, by default all of the host window.
  velmora::runner::Frame::Outputs show(const TableConfig& config, TableDelegate& d,
                                       const std::function<Region()>& make_region = {}) {
    return present([&](velmora::runner::Frame& f) {
      // Clearing belongs inside the update, because a repeated pass would otherwise add its rows
      // and cells to those of the discarded one. Other delegates have to clear their own records.
      if (auto* r = dynamic_cast<Recorder*>(&d)) r->clear();
      TableConfig c = config;
      TableUi ui{f, memory_};
      Region region = make_region ? make_region() : Region::from_current_window(kHostRegion);
      // Keeps the id under which the table's state is stored, so that scroll() and state() can
      // find it after the frame. Both therefore describe the table shown last and need a show
      // before them.
      id_ = table_id(region, c.id_salt);
      rect_ = table_show(ui, region, c, d);
    });
  }

  ScrollMemory& scroll() { return memory_.temp(id_).scroll; }
  std::optional<TableState> state() { return memory_.load_table_state(id_); }

  ImVec2 display_{800, 600};
  float dt_ = 1.0f / 60;
  velmora::runner::InputCollector collector_;
  velmora::runner::WidgetMemory widgets_;
  // Holds a pointer to widgets_, so it must be declared after it: members are constructed in this
  // order and destroyed in reverse.
  TableMemory memory_{&widgets_};
  double now_ = 1.0;
  int passes_ = 0;
  Id id_ = 0;
  ImRect rect_;
  velmora::runner::Vec2 last_input_wheel_;

 private:
  ImGuiContext* ctx_ = nullptr;
};

// n resizable columns of `width` (bounds 20..300).
inline TableConfig simple_config(std::size_t n, std::uint64_t rows, float width = 80.0f) {
  TableConfig c;
  for (std::size_t k = 0; k < n; ++k) {
    TableColumn col;
    col.width = width;
    col.width_min = 20.0f;
    col.width_max = 300.0f;
    c.columns.push_back(col);
  }
  c.headers.push_back(HeaderRow{24.0f, {}});
  c.num_rows = rows;
  return c;
}

}  // namespace vl_table::testing
