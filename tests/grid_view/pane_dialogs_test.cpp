// The pane's modal dialogs drawn headless: a dialog whose text wraps must
// have its final size the first frame it is seen, not grow and shrink; a
// click on the parse-error dialog's backdrop cancels the load.

#include "grid_view/pane_dialogs.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "panel_logic/panel_fixture.hpp"
#include "panels/panel_harness.hpp"

namespace velmora::grid {
namespace {

// The size of the topmost open modal, when one is shown this frame.
std::optional<ImVec2> shown_modal_size() {
  ImGuiContext& g = *GImGui;
  if (g.OpenPopupStack.Size == 0) return std::nullopt;
  ImGuiWindow* w = g.OpenPopupStack.back().Window;
  if (!w || !w->Active || w->Hidden) return std::nullopt;
  return w->Size;
}

// Draws `dialog` for a few frames and returns the modal's size in every frame it was shown.
std::vector<ImVec2> sizes_while_shown(ui::testing::PanelHarness& ph,
                                      const std::function<void()>& dialog) {
  std::vector<ImVec2> sizes;
  for (int i = 0; i < 6; ++i) {
    ph.h.begin();
    dialog();
    // Read inside the frame: the modal ends before the host window does.
    if (auto s = shown_modal_size()) sizes.push_back(*s);
    ph.h.end();
  }
  return sizes;
}

TEST(PaneDialogs, WrappedDialogsHaveTheirFinalSizeTheFirstFrameTheyAreSeen) {
  ui::testing::PanelHarness ph;
  engine::TabDocument tab = ui::testing::make_tab({{"a"}, {"b", false}}, 3);
  engine::ParseErrorInfo info;
  info.message = std::string(
      "could not parse the chunk that starts after row 3, because a quoted field never ends "
      "before the end of the file and the reader cannot tell where the next record begins");
  info.text = info.message;
  tab.load_status = engine::load_status::ParseError{info};
  const std::vector<ImVec2> parse =
      sizes_while_shown(ph, [&] { show_parse_error_dialog(ph.dc, tab); });

  engine::TabDocument ragged = ui::testing::make_tab({{"a"}}, 3);
  ragged.ragged_count = 40;
  for (std::uint64_t r = 2; r < 80; r += 2)
    ragged.ragged_rows.push_back(r);
  ragged.grid.ragged_notice_pending = true;
  const std::vector<ImVec2> notice =
      sizes_while_shown(ph, [&] { show_ragged_notice(ph.dc, ragged, false); });

  for (const auto* sizes : {&parse, &notice}) {
    ASSERT_GE(sizes->size(), 3u);
    for (const ImVec2& s : *sizes) {
      EXPECT_EQ(s.x, sizes->back().x);
      EXPECT_EQ(s.y, sizes->back().y);
    }
  }
}

TEST(PaneDialogs, ABackdropClickCancelsTheLoadAndAClickInsideDoesNot) {
  ui::testing::PanelHarness ph;
  engine::TabDocument tab = ui::testing::make_tab({{"a"}}, 3);
  engine::ParseErrorInfo info;
  info.message = info.text = "the chunk could not be parsed";
  tab.load_status = engine::load_status::ParseError{info};
  tab.load_link.emplace();  // a worker link with no thread behind it
  auto dialog = [&] { show_parse_error_dialog(ph.dc, tab); };
  ph.settle(dialog);
  const ImVec2 size = shown_modal_size().value_or(ImVec2(0, 0));
  ASSERT_GT(size.x, 0.0f);
  // The modal is centred on the 800 × 600 display: its middle is inside.
  ph.click(400, 300, dialog);
  ph.frame(dialog);
  EXPECT_TRUE(std::holds_alternative<engine::load_status::ParseError>(tab.load_status));
  ph.click(8, 8, dialog);
  ph.frame(dialog);
  const auto* failed = std::get_if<engine::load_status::Failed>(&tab.load_status);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->text, "load cancelled");
  EXPECT_FALSE(tab.load_link.has_value());
}

}  // namespace
}  // namespace velmora::grid
