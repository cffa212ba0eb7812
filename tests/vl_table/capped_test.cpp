// Tall bodies in a headless frame: the capped mode's wheel and row
// placement, coasting under an event-driven loop, and the synthetic
// 100 M-row table's last row.

#include <gtest/gtest.h>

#include "harness.hpp"
#include "synthetic_table.hpp"

namespace vl_table::testing {
namespace {

constexpr std::uint64_t kRows = 100'000'000;

class Capped : public TableHarness {
 protected:
  // Pans with Alt held, releases at speed and runs idle frames: each frame
  // that moves asks for the next one, and once the coast ends no more are
  // asked for. Returns how far the coast moved after the release.
  double pan_and_coast(Recorder& r, const TableConfig& c);
};

double Capped::pan_and_coast(Recorder& r, const TableConfig& c) {
  push(key_event(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT));
  push(motion_event(300, 200));
  show(c, r);
  push(button_event(true, 300, 200));
  show(c, r);
  for (int k = 1; k <= 8; ++k) {
    push(motion_event(300, 200 - 20 * k));
    show(c, r);
  }
  push(button_event(false, 300, 40));
  push(key_event(false, SDL_SCANCODE_LALT, SDLK_LALT));
  auto offset = [&] { return scroll().true_offset.value_or(0.0); };
  const double released = offset();
  int frames = 0;
  bool asked = true;
  while (asked && frames < 600) {
    asked = show(c, r).repaint;
    ++frames;
  }
  EXPECT_LT(frames, 600) << "the coast must end";
  EXPECT_GT(frames, 20) << "and last a while at this speed";
  const double settled = offset();
  EXPECT_FALSE(show(c, r).repaint);
  EXPECT_EQ(offset(), settled);
  return settled - released;
}

TEST_F(Capped, CoastingAsksForFramesWhileItMovesInBothModes) {
  for (double height : {20.0, 100.0}) {  // 2e9 points is capped, ...
    SCOPED_TRACE(height);
    TableConfig c = simple_config(3, kRows);
    c.id_salt = static_cast<Id>(height);
    Recorder r;
    r.top = [height](std::uint64_t row) { return height * static_cast<double>(row); };
    if (height == 20.0) c.num_rows = 100'000;  // ... 2e6 points is not
    show(c, r);
    show(c, r);
    c.row_anchor = RowAnchor{c.num_rows / 2, 0.0f};
    show(c, r);
    c.row_anchor.reset();
    EXPECT_GT(pan_and_coast(r, c), 100.0) << "the content goes on moving up after the release";
  }
}

// Forwards to the synthetic table and keeps the row rectangles.
class RowSpy final : public TableDelegate {
 public:
  explicit RowSpy(demo::SyntheticTable& t) : t_(t) {}
  void prepare(const PrepareInfo& i) override { t_.prepare(i); }
  void header_cell(Region& c, const HeaderCellInfo& i) override { t_.header_cell(c, i); }
  void row_hook(Region& row, std::uint64_t r) override {
    rows[r] = row.max_rect();
    t_.row_hook(row, r);
  }
  void body_cell(Region& c, const CellInfo& i) override { t_.body_cell(c, i); }
  double row_top(ImGuiContext* ctx, Id id, std::uint64_t r) override {
    return t_.row_top(ctx, id, r);
  }
  float default_row_height() const override { return t_.default_row_height(); }
  std::map<std::uint64_t, ImRect> rows;

 private:
  demo::SyntheticTable& t_;
};

TEST_F(Capped, LastRowOfTheHundredMillionRowFixtureIsReachable) {
  display_ = {1920, 1080};
  const demo::SyntheticRows geometry(kRows);
  // The block sums agree with a plain walk over every row.
  double total = 0;
  for (std::uint64_t r = 0; r < kRows; ++r)
    total += demo::SyntheticRows::height(r);
  ASSERT_EQ(geometry.row_top(kRows), total);
  ASSERT_EQ(geometry.row_top(kRows - 1), total - demo::SyntheticRows::height(kRows - 1));

  demo::SyntheticTable table(geometry, 12);
  RowSpy spy(table);
  TableConfig c = table.config();
  c.scroll_to_rows = ScrollToRows{kRows - 1, kRows - 1, ScrollAlign::End};
  show(c, spy);
  EXPECT_EQ(table.last_prepare.visible_rows.end, kRows);
  ASSERT_TRUE(spy.rows.count(kRows - 1));
  // Its bottom sits on the viewport's bottom (above a horizontal bar if any).
  float viewport_bottom = 0;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->ParentWindow && std::string_view(w->Name).find("vl_table") != std::string_view::npos)
      viewport_bottom = w->InnerRect.Max.y;
  ASSERT_GT(viewport_bottom, 0.0f);
  const ImRect last = spy.rows[kRows - 1];
  EXPECT_NEAR(last.Max.y, viewport_bottom, 1e-3);
  EXPECT_NEAR(last.GetHeight(), demo::SyntheticRows::height(kRows - 1), 1e-3);
  const double max_true = *scroll().true_offset;

  // Start on a row in the middle: its top a spacing below the header.
  const std::uint64_t mid = kRows / 2;
  TableConfig m = table.config();
  m.scroll_to_rows = ScrollToRows{mid, mid, ScrollAlign::Start};
  spy.rows.clear();
  show(m, spy);
  ASSERT_TRUE(spy.rows.count(mid));
  const float hb = rect_.Min.y + 50.0f;  // two header rows, 24 + 26
  EXPECT_NEAR(spy.rows[mid].Min.y, hb + ImGui::GetStyle().ItemSpacing.y, 1e-3);
  EXPECT_EQ(*scroll().true_offset, geometry.row_top(mid) - ImGui::GetStyle().ItemSpacing.y);
  EXPECT_LT(*scroll().true_offset, max_true);
}

}  // namespace
}  // namespace vl_table::testing
