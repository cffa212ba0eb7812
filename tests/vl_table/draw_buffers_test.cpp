// Draw buffers handed from an idle table scroll area to one that begins
// with less: what is drawn stays exactly what it would be, and a scroll area
// drawn in the same frame is never taken from.

#include <cstring>
#include <string>
#include <vector>

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace vl_table::testing {
namespace {

// Everything one draw list holds after a frame, compared byte for byte.
struct DrawnList {
  std::vector<ImDrawCmd> cmds;
  std::vector<ImDrawIdx> idx;
  std::vector<ImDrawVert> vtx;
  bool operator==(const DrawnList& o) const {
    auto same = [](const auto& a, const auto& b) {
      return a.size() == b.size() &&
             (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    };
    return same(cmds, o.cmds) && same(idx, o.idx) && same(vtx, o.vtx);
  }
};

DrawnList drawn(const ImDrawList& dl) {
  DrawnList d;
  d.cmds.assign(dl.CmdBuffer.Data, dl.CmdBuffer.Data + dl.CmdBuffer.Size);
  d.idx.assign(dl.IdxBuffer.Data, dl.IdxBuffer.Data + dl.IdxBuffer.Size);
  d.vtx.assign(dl.VtxBuffer.Data, dl.VtxBuffer.Data + dl.VtxBuffer.Size);
  return d;
}

// A table whose cells write their row and column as text, so its draw list
// grows well past ImGui's first allocations; it remembers its scroll area.
struct TextTable {
  Recorder recorder;
  ImGuiWindow* area = nullptr;
  TableConfig config = simple_config(3, 10);
  float left = 0.0f;  // tables stand side by side, 380 points wide
  explicit TextTable(Id salt) : left(400.0f * static_cast<float>(salt - 1)) {
    config.id_salt = salt;
    recorder.on_cell = [this](Region& cell, const CellInfo& info) {
      area = ImGui::GetCurrentWindow();
      if (!cell.painting()) return;
      const std::string text = "cell " + std::to_string(info.row_nr) + ":" +
                               std::to_string(info.col_nr) + " with some words";
      cell.painter()->AddText(cell.max_rect().Min, IM_COL32_WHITE, text.c_str());
    };
  }
  void show(TableUi& ui) {
    recorder.clear();
    TableConfig c = config;
    const ImVec2 at = ImGui::GetWindowPos() + ImVec2(8.0f + left, 8.0f);
    Region region(kHostRegion, ImRect(at, at + ImVec2(380, 300)),
                  ImGui::GetCurrentWindow()->ClipRect, ImGui::GetWindowDrawList());
    table_show(ui, region, c, recorder);
  }
};

class DrawBuffers : public TableHarness {
 protected:
  // One presented frame showing `tables` in this order, one under the other.
  void frame(std::initializer_list<TextTable*> tables) {
    present([&](velmora::runner::Frame& f) {
      TableUi ui{f, memory_};
      for (TextTable* t : tables)
        t->show(ui);
    });
  }
};

TEST_F(DrawBuffers, AnAreaShownFirstTakesAnIdleAreasBuffersAndDrawsTheSame) {
  TextTable a(1), b(2);
  frame({&a});
  ASSERT_NE(a.area, nullptr);
  const int a_capacity = a.area->DrawList->VtxBuffer.Capacity;
  ASSERT_GT(a.area->DrawList->VtxBuffer.Size, 1000) << "the cells drew their text";

  frame({&b});
  ASSERT_NE(b.area, nullptr);
  EXPECT_EQ(b.area->DrawList->VtxBuffer.Capacity, a_capacity)
      << "the new area drew into the idle area's buffers";
  EXPECT_LT(a.area->DrawList->VtxBuffer.Capacity, a_capacity);
  const DrawnList first = drawn(*b.area->DrawList);
  frame({&b});
  EXPECT_TRUE(first == drawn(*b.area->DrawList))
      << "the frame that took the buffers drew what the next frame draws";

  // Back to the first table: it takes them back and draws as before.
  frame({&a});
  EXPECT_EQ(a.area->DrawList->VtxBuffer.Capacity, a_capacity);
  const DrawnList again = drawn(*a.area->DrawList);
  frame({&a});
  EXPECT_TRUE(again == drawn(*a.area->DrawList));
}

TEST_F(DrawBuffers, AnAreaDrawnInTheSameFrameKeepsItsBuffers) {
  TextTable a(1), b(2);
  frame({&b});
  frame({&a});  // a holds the larger buffers, b is idle
  const DrawnList a_alone = drawn(*a.area->DrawList);
  // b begins after a in this frame: a's buffers hold what a drew and stay.
  frame({&a, &b});
  EXPECT_TRUE(a_alone == drawn(*a.area->DrawList));
  const DrawnList b_drawn = drawn(*b.area->DrawList);
  frame({&a, &b});
  EXPECT_TRUE(a_alone == drawn(*a.area->DrawList));
  EXPECT_TRUE(b_drawn == drawn(*b.area->DrawList));
}

// Two areas drawn every frame (a split view): the first, though smaller,
// never takes the buffers of the second, which has not begun yet.
TEST_F(DrawBuffers, AreasDrawnEveryFrameKeepTheirOwnBuffers) {
  TextTable a(1), b(2);
  b.config.num_rows = 14;  // b draws more, so its buffers are the larger
  frame({&a, &b});
  frame({&a, &b});
  const int a_capacity = a.area->DrawList->VtxBuffer.Capacity;
  const int b_capacity = b.area->DrawList->VtxBuffer.Capacity;
  ASSERT_LT(a_capacity, b_capacity);
  const DrawnList b_drawn = drawn(*b.area->DrawList);
  for (int i = 0; i < 3; ++i) {
    frame({&a, &b});
    EXPECT_EQ(a.area->DrawList->VtxBuffer.Capacity, a_capacity);
    EXPECT_EQ(b.area->DrawList->VtxBuffer.Capacity, b_capacity);
    EXPECT_TRUE(b_drawn == drawn(*b.area->DrawList));
  }
}

}  // namespace
}  // namespace vl_table::testing
