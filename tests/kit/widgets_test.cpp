// Kit widgets and layers in a headless ImGui context: clicks, drags and
// double clicks, the shared row widgets, modals, tooltips, links, and text
// that grows the atlas while it is drawn.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>

#include "headless.hpp"
#include "kit/imgui_util.hpp"
#include "kit/indent.hpp"
#include "kit/interact.hpp"
#include "kit/layers.hpp"
#include "kit/popup_frame.hpp"
#include "kit/region.hpp"
#include "kit/rows.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_layout.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"

namespace velmora::kit {
namespace {

using testing::Headless;

// ImGui keeps the rectangle of just one last item, so this must be called straight after the
// widget it measures; an item submitted in between would be measured instead. The corners are in
// screen coordinates, ready for the pointer calls.
Rect last_item() {
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {{a.x, a.y}, {b.x, b.y}};
}

TEST(Widgets, MenuItemsClickOnceAndNeverWhenDisabled) {
  Headless h;
  Rect open_rect, disabled_rect;
  int opened = 0, disabled_hits = 0;
  auto ui = [&] {
    if (menu_item(h.kit, "Open…", "Ctrl+O", true)) ++opened;
    open_rect = last_item();
    if (menu_item(h.kit, "Reload", std::nullopt, false)) ++disabled_hits;
    disabled_rect = last_item();
  };
  h.frame(ui);
  EXPECT_GE(open_rect.height(), 22.0f);
  // The row fills the content width of the 800 point wide window: what is left after the window
  // padding on each side.
  EXPECT_NEAR(open_rect.width(), 800 - 2 * ImGui::GetStyle().WindowPadding.x, 1.0f);

  h.click(open_rect.center().x, open_rect.center().y, ui);
  EXPECT_EQ(opened, 1);
  h.click(disabled_rect.center().x, disabled_rect.center().y, ui);
  EXPECT_EQ(disabled_hits, 0);
  // A press on one row released on another is no click.
  h.pointer(open_rect.center().x, open_rect.center().y);
  // The hover, the press and the release each get a frame, and the release comes in the same frame
  // as the move to the other row. The count below is still 1 from the earlier full click.
  h.frame(ui);
  h.button(true);
  h.frame(ui);
  h.pointer(disabled_rect.center().x, disabled_rect.center().y);
  h.button(false);
  h.frame(ui);
  EXPECT_EQ(opened, 1);
}

TEST(Widgets, ListRowTogglesAndShowsTheFullLabelWhenShortened) {
  Headless h;
  bool checked = false;
  Response last;
  const std::string label = "a rather long column name that cannot fit in the narrow panel";
  auto ui = [&] {
    ImGui::SetNextItemWidth(120);
    // The child window is far narrower than the label, which forces the row to shorten it; without
    // that the tooltip would have nothing to add.
    ImGui::BeginChild("narrow", ImVec2(140, 200));
    StyledText badge;
    badge.text = " NUM ";
    last = list_row(h.kit, h.kit.palette(), checked, label, badge);
    ImGui::EndChild();
  };
  h.frame(ui);
  // The rectangle comes from the first frame and stays valid, because the same layout is submitted
  // again each frame.
  Vec2 c = last.rect.center();
  h.click(c.x, c.y, ui);
  EXPECT_TRUE(checked);
  h.click(c.x, c.y, ui);
  EXPECT_FALSE(checked);

  // Hovering long enough shows the tooltip with the whole label.
  bool tooltip = false;
  // No pointer call comes in between: the pointer still rests on the row from the last click. The
  // loop ends at the first frame with a tooltip and gives up after 60.
  for (int i = 0; i < 60 && !tooltip; ++i) {
    h.frame(ui);
    // ImGui names its first tooltip window this way and keeps the window object after it
    // disappears, so finding it is not enough: Active tells whether it was submitted in this
    // frame.
    tooltip =
        ImGui::FindWindowByName("##Tooltip_00") && ImGui::FindWindowByName("##Tooltip_00")->Active;
  }
  EXPECT_TRUE(tooltip);
}

TEST(Widgets, AnIndentedBlockHasItsGuideLine) {
  Headless h;
  float left = 0.0f, top = 0.0f, bottom = 0.0f;
  ImGuiWindow* window = nullptr;
  h.frame([&] {
    ImGui::TextUnformatted("Extra columns were added:");
    {
      // The indent lasts as long as this object. The closing brace ends it, so "after" is laid out
      // outside the block and the line must not reach down to it.
      IndentGuide indent(h.kit);
      // Read after the guide is made, so the indent is already part of it; the line's expected x
      // is derived from this value below.
      left = ImGui::GetCursorScreenPos().x;
      top = ImGui::GetCursorScreenPos().y;
      ImGui::TextUnformatted("row 2");
      ImGui::TextUnformatted("row 3");
      bottom = ImGui::GetItemRectMax().y;
    }
    ImGui::TextUnformatted("after");
    window = ImGui::GetCurrentWindow();
  });
  ASSERT_NE(window, nullptr);
  const ImU32 stroke = to_im_color(h.kit.style().values.window_stroke.color);
  // The line is expected half an indent step left of the block's content: with a step of 20 and
  // content at 48, x is 38.
  const float x = left - 0.5f * ImGui::GetStyle().IndentSpacing;
  // The start values are inverted: if no vertex matches, lo stays huge and hi hugely negative, and
  // both checks at the end fail instead of passing by chance.
  float lo = 1e9f, hi = -1e9f;
  for (const ImDrawVert& v : window->DrawList->VtxBuffer) {
    // The line has no item to ask for, so its vertices are picked out by stroke colour and
    // position. They lie to either side of the line's centre, hence the tolerance of one point.
    if (v.col != stroke || std::abs(v.pos.x - x) > 1.0f) continue;
    lo = std::min(lo, v.pos.y);
    hi = std::max(hi, v.pos.y);
  }
  EXPECT_FLOAT_EQ(lo, top) << "from the block's top";
  EXPECT_NEAR(hi, bottom - 2.0f, 0.5f) << "to 2 points above its bottom";
}

TEST(Widgets, ListRowTooltipShowsALongNameWithoutSpacesWhole) {
  Headless h;
  bool checked = false;
  Response last;
  // One run of 170 letters offers no place to break at a word end, so a layout that wraps only
  // between words could not show it whole.
  const std::string label(170, 'x');
  auto ui = [&] {
    ImGui::BeginChild("narrow", ImVec2(140, 200));
    last = list_row(h.kit, h.kit.palette(), checked, label);
    ImGui::EndChild();
  };
  h.frame(ui);
  h.pointer(last.rect.center().x, last.rect.center().y);
  const ImGuiWindow* tip = nullptr;
  // Waits for Hidden to clear as well as for Active: ImGui hides an auto-sized window while it
  // first measures it, and the content size is read below.
  for (int i = 0; i < 60 && !(tip && tip->Active && !tip->Hidden); ++i) {
    h.frame(ui);
    tip = ImGui::FindWindowByName("##Tooltip_00");
  }
  ASSERT_TRUE(tip && tip->Active);
  // 170 letters at 12.5 points take well over three rows of 360 points: the
  // name is wrapped, not cut after its first row.
  const float x_width = text_width(h.kit.fonts(), "x", Family::Proportional, 12.5f);
  // For example, letters 7 points wide make 1190 points, which is 3.3 rows of 360 and rounds up to
  // 4; the content must then be taller than 3 × 12.5 = 37.5 points.
  const float rows = std::ceil(170.0f * x_width / 360.0f);
  // Guards the check below: with a row count near 1, a name cut after its first row could pass
  // too.
  ASSERT_GE(rows, 3.0f);
  EXPECT_GT(tip->ContentSize.y, (rows - 1.0f) * 12.5f) << "content " << tip->ContentSize.y;
}

TEST(Widgets, ResponsesTrackDoubleClicksAndDrags) {
  Headless h;
  constexpr WidgetId kId = 0xABC;
  Response r;
  // One response is added per frame, so after a clear the index is the frame number within that
  // phase. An extra frame in a phase would shift the indexes checked below.
  std::vector<Response> seen;
  auto ui = [&] {
    r = allocate(h.kit, {100, 40}, Sense::ClickAndDrag, kId);
    seen.push_back(r);
  };
  h.frame(ui);
  Vec2 c = r.rect.center();
  h.pointer(c.x, c.y);
  h.frame(ui);
  seen.clear();
  // Four frames in all: press, release, press, release, at indexes 0 to 3. No time is spent in
  // between, so the second press falls within the double-click time.
  for (int i = 0; i < 2; ++i) {
    h.button(true);
    h.frame(ui);
    h.button(false);
    h.frame(ui);
  }
  int clicks = 0, doubles = 0, completes = 0;
  for (const Response& s : seen) {
    // The flags add up as 0 or 1, so each sum is the number of frames in which the flag was set. A
    // flag that stayed on for two frames would show as a count too high.
    clicks += s.clicked;
    doubles += s.double_clicked;
    completes += s.double_click_released;
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(seen[3].double_click_released);  // the second release

  // Last frame's response is there by id.
  h.frame(ui);
  // Asserted rather than expected, because the next check reads through the pointer.
  ASSERT_NE(h.kit.responses().previous(kId), nullptr);
  EXPECT_TRUE(h.kit.responses().previous(kId)->hovered);

  // A drag past the threshold starts, moves and stops, and is no click.
  for (int i = 0; i < 20; ++i)
    h.frame(ui);  // past the double-click time
  seen.clear();
  h.button(true);
  h.frame(ui);
  h.pointer(c.x + 20, c.y);
  h.frame(ui);
  h.pointer(c.x + 25, c.y);
  h.frame(ui);
  h.pointer(c.x + 32, c.y);  // the last move comes with the release
  h.button(false);
  h.frame(ui);
  // Press, first move, second move, and last move with release: four frames, and the indexes below
  // rely on that.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].dragged);
  EXPECT_TRUE(seen[1].drag_started);
  EXPECT_TRUE(seen[2].dragged && !seen[2].drag_started);
  // The delta is the movement since the frame before, not since the press: from 20 to 25 is 5.
  EXPECT_FLOAT_EQ(seen[2].drag_delta.x, 5.0f);
  EXPECT_TRUE(seen[3].drag_stopped);
  // From 25 to 32: movement that arrives together with the release still counts, so a drag ends
  // where the pointer let go.
  EXPECT_FLOAT_EQ(seen[3].drag_delta.x, 7.0f);
  EXPECT_FALSE(seen[3].clicked);
}

TEST(Widgets, SecondaryAndMiddleClicks) {
  Headless h;
  Response r;
  int secondary = 0, middle = 0, primary = 0;
  auto ui = [&] {
    r = allocate(h.kit, {100, 40}, Sense::Click);
    secondary += r.secondary_clicked;
    middle += r.middle_clicked;
    primary += r.clicked;
  };
  h.frame(ui);
  // The last argument is ImGui's button number: 1 is the right button, 2 the middle one. Neither
  // may count as a primary click.
  h.click(r.rect.center().x, r.rect.center().y, ui, 1);
  h.click(r.rect.center().x, r.rect.center().y, ui, 2);
  EXPECT_EQ(secondary, 1);
  EXPECT_EQ(middle, 1);
  EXPECT_EQ(primary, 0);
}

TEST(Widgets, ModalAsksToCloseOnEscapeAndBackdropOnlyWhenTopmost) {
  Headless h;
  constexpr WidgetId kOuter = 1, kInner = 2;
  bool inner_open = false;
  CloseRequest outer_req = CloseRequest::None, inner_req = CloseRequest::None;
  Rect dialog;
  auto ui = [&] {
    // Called in each frame with the wanted open state; end_modal is called only when the frame is
    // visible.
    ModalFrame f = begin_modal(h.kit, kOuter, true);
    if (f.visible) {
      dialog = f.rect;
      // A request is kept once seen, since the frames that follow it within the same key press or
      // click report None and would overwrite it.
      if (f.request != CloseRequest::None) outer_req = f.request;
      text_label(h.kit, "Discard the changes?", h.kit.style().body());
      // The inner modal is begun between the outer one's begin and end, which puts it above the
      // outer one on the popup stack.
      ModalFrame g = begin_modal(h.kit, kInner, inner_open);
      if (g.visible) {
        if (g.request != CloseRequest::None) inner_req = g.request;
        text_label(h.kit, "Really?", h.kit.style().body());
        end_modal(h.kit);
      }
      end_modal(h.kit);
    }
  };
  for (int i = 0; i < 3; ++i)
    h.frame(ui);
  EXPECT_TRUE(is_popup_open(kOuter));
  EXPECT_EQ(outer_req, CloseRequest::None);

  h.key(SDL_SCANCODE_ESCAPE, true);
  h.frame(ui);
  h.key(SDL_SCANCODE_ESCAPE, false);
  h.frame(ui);
  EXPECT_EQ(outer_req, CloseRequest::Escape);

  outer_req = CloseRequest::None;
  h.click(dialog.center().x, dialog.center().y, ui);  // inside: nothing
  EXPECT_EQ(outer_req, CloseRequest::None);
  h.click(5, 5, ui);  // on the dimmed backdrop
  EXPECT_EQ(outer_req, CloseRequest::Backdrop);

  // With a second modal on top, only the top one hears Escape and clicks.
  outer_req = CloseRequest::None;
  inner_open = true;
  for (int i = 0; i < 3; ++i)
    h.frame(ui);
  h.key(SDL_SCANCODE_ESCAPE, true);
  h.frame(ui);
  // The release gets no frame of its own here; the frames run by the click below take it in.
  h.key(SDL_SCANCODE_ESCAPE, false);
  EXPECT_EQ(inner_req, CloseRequest::Escape);
  h.click(5, 5, ui);
  // The earlier Escape is not cleared first, so this passes only if a new request replaced it.
  EXPECT_EQ(inner_req, CloseRequest::Backdrop);
  EXPECT_EQ(outer_req, CloseRequest::None);

  // The caller closing it takes it off the popup stack.
  inner_open = false;
  // With the flag off, a single frame is enough to close the inner modal, and the outer one has to
  // survive that.
  h.frame(ui);
  EXPECT_FALSE(is_popup_open(kInner));
  EXPECT_TRUE(is_popup_open(kOuter));
}

TEST(Widgets, TooltipWaitsForTheDelayThenGraceShowsTheNextAtOnce) {
  Headless h;
  Response a, b;
  bool shown_a = false, shown_b = false;
  auto ui = [&] {
    a = allocate(h.kit, {100, 30}, Sense::Click);
    shown_a = begin_tooltip(h.kit, a);
    // The tooltip is ended only when begin_tooltip returned true; the result also serves as the
    // record of what was shown in this frame.
    if (shown_a) end_tooltip(h.kit);
    b = allocate(h.kit, {100, 30}, Sense::Click);
    shown_b = begin_tooltip(h.kit, b);
    if (shown_b) end_tooltip(h.kit);
  };
  h.frame(ui);
  h.pointer(a.rect.center().x, a.rect.center().y);
  double delay = h.kit.style().tooltip_delay_s;
  int frames = 0;
  double first_wait = -1;
  while (!shown_a && frames < 200) {
    h.frame(ui);
    Kit::Repaint rp = h.kit.take_repaint();
    // Only the first wake-up time is kept, when nearly the whole delay still lies ahead; -1 marks
    // that none has come yet.
    if (first_wait < 0 && rp.after_s) first_wait = *rp.after_s;
    // The count includes the frame that shows the tooltip, hence the minus one below. With a delay
    // of 0.5 s and frames of 0.02 s, frame 24 is the earliest accepted: 23 × 0.02 = 0.46 s, which
    // is the delay less two frames.
    ++frames;
  }
  ASSERT_TRUE(shown_a);
  // Not before the delay: the idle loop was asked to wake when it ends.
  EXPECT_GE((frames - 1) * Headless::kFrameSeconds, delay - 2 * Headless::kFrameSeconds);
  EXPECT_NEAR(first_wait, delay, 0.05);

  // Moving to the next widget within the grace time shows its tooltip at once.
  h.pointer(b.rect.center().x, b.rect.center().y);
  // Just one frame is run, so the tooltip can show only if the delay is skipped.
  h.frame(ui);
  EXPECT_TRUE(shown_b);

  // After the grace time has passed away from both, the delay applies again.
  h.pointer(700, 500);
  for (int i = 0; i < 60; ++i)
    h.frame(ui);
  h.pointer(a.rect.center().x, a.rect.center().y);
  h.frame(ui);
  h.frame(ui);
  EXPECT_FALSE(shown_a);
}

TEST(Widgets, HyperlinkOpensThroughTheLauncher) {
  Headless h;
  std::vector<std::string> launched;
  // The launcher is replaced by a recorder, so the test starts no browser. The address is copied
  // into a string because a view does not own its text.
  h.next_input.open_url = [&](std::string_view u) { launched.emplace_back(u); };
  Response r;
  std::size_t opened_in_frame = 0;
  auto ui = [&] {
    r = hyperlink(h.kit, "the licence text", "https://example.invalid/l");
    // The largest count over the frames is kept, because a click runs several frames and the one
    // that opened the link need not be the last.
    opened_in_frame = std::max(opened_in_frame, h.kit.opened_urls().size());
  };
  h.frame(ui);
  h.pointer(r.rect.center().x, r.rect.center().y);
  h.frame(ui);
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
  EXPECT_TRUE(launched.empty());
  h.click(r.rect.center().x, r.rect.center().y, ui);
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.invalid/l"}));
  EXPECT_EQ(opened_in_frame, 1u);
}

TEST(Widgets, TextMetWhileDrawingGrowsTheAtlas) {
  Headless h;
  auto ui = [&] { text_label(h.kit, "Привет, 日本語のテキスト", h.kit.style().body()); };
  // The test rests on the atlas lacking these letters at the start; if they were already there,
  // nothing would have to grow.
  EXPECT_FALSE(h.kit.fonts().has_glyph(Family::Proportional, 12.5f, U'П'));
  h.frame(ui);
  // Meeting an unknown character while drawing only marks the atlas for a rebuild; it is not
  // rebuilt in the middle of the frame.
  EXPECT_TRUE(h.kit.fonts().needs_rebuild());
  // Read after the first frame, so the label's first layout is already counted and the difference
  // below shows only what the rebuild caused.
  std::uint64_t misses = h.kit.layouts().misses();
  h.frame(ui);  // rebuilt between the frames; layouts are redone once
  EXPECT_FALSE(h.kit.fonts().needs_rebuild());
  EXPECT_TRUE(h.kit.fonts().has_glyph(Family::Proportional, 12.5f, U'П'));
  EXPECT_TRUE(h.kit.fonts().has_glyph(Family::Proportional, 12.5f, U'語'));
  EXPECT_EQ(h.kit.layouts().misses(), misses + 1);
  h.frame(ui);
  EXPECT_EQ(h.kit.layouts().misses(), misses + 1);  // unchanged text: from the cache
}

TEST(Widgets, SpinnerKeepsFramesComing) {
  Headless h;
  h.frame([&] { spinner(h.kit); });
  EXPECT_TRUE(h.kit.take_repaint().now);
  // An empty frame shows that the request belongs to the frame that drew the spinner and does not
  // linger once it is gone.
  h.frame([] {});
  EXPECT_FALSE(h.kit.take_repaint().now);
}

// The hover text of a spinner belongs to the item its owner registers over
// it (the status bar's "Loading the file"): the spinner must not take the
// hover first, whichever way it is drawn.
TEST(Widgets, ASpinnerLeavesTheHoverToTheItemOverIt) {
  Headless h;
  const Rect at{{100, 100}, {113, 113}};
  for (const bool in_rect : {true, false}) {
    Response spun, over;
    auto ui = [&] {
      if (in_rect) {
        spun = spinner_in(h.kit, at, {});
      } else {
        // The cursor and the size are set so that this spinner covers the same rectangle as the
        // other way of drawing it, and the owner's item lies exactly over both.
        ImGui::SetCursorScreenPos(ImVec2(at.min.x, at.min.y));
        SpinnerOptions o;
        o.size = at.width();
        spun = spinner(h.kit, o);
      }
      // Registered after the spinner on the same rectangle. ImGui normally gives the hover to the
      // first item that claims it, so a spinner that claimed it would leave this one unhovered.
      over = interact(h.kit, ImGui::GetID("hover text owner"), at, Sense::Hover);
    };
    h.pointer(106, 106);
    h.frame(ui);
    h.frame(ui);
    EXPECT_TRUE(spun.hovered) << in_rect;
    EXPECT_TRUE(over.hovered) << in_rect;
  }
}

TEST(Widgets, RightToLeftAndWrappingRows) {
  Headless h;
  std::vector<Rect> rtl, wrapped;
  h.frame([&] {
    RtlRow row(Rect{{0, 0}, {300, 30}}, 6);
    // Items are placed from the right edge and centred in height: 50 wide gives x 250 to 300, and
    // 10 high in a row of 30 gives y 10 to 20.
    rtl.push_back(row.next({50, 10}));
    rtl.push_back(row.next({20, 30}));
    // The second item ends at 250 - 6 = 244 and starts at 224, and 224 is what is left; the gap
    // before a third item is not yet taken off.
    EXPECT_FLOAT_EQ(row.remaining(), 224.0f);
    ImGui::SetCursorScreenPos(ImVec2(10, 100));
    // The limit is a screen x, not a width. From x = 10 the items end at 70, 136 and 202; a fourth
    // would end at 268, past 210.
    WrapRow wrap(210, 6);
    for (int i = 0; i < 5; ++i) {
      // Must come before the item, as it decides whether the item stays on the line or starts a
      // new one.
      wrap.next(60);
      ImGui::Dummy(ImVec2(60, 20));
      wrapped.push_back(last_item());
    }
  });
  EXPECT_EQ(rtl[0], (Rect{{250, 10}, {300, 20}}));
  EXPECT_EQ(rtl[1], (Rect{{224, 0}, {244, 30}}));
  // Three of 60 + 6 fit before x = 210; the fourth starts a new line at the left.
  EXPECT_FLOAT_EQ(wrapped[2].min.x, 10 + 2 * 66);
  EXPECT_FLOAT_EQ(wrapped[3].min.x, 10);
  EXPECT_GT(wrapped[3].min.y, wrapped[2].min.y);
  EXPECT_FLOAT_EQ(wrapped[4].min.x, 76);
}

TEST(Widgets, RegionsLimitWidthMeasureAndHide) {
  Headless h;
  Vec2 used, invisible_used;
  Response hidden;
  float avail = 0;
  int vertices_visible = 0, vertices_hidden = 0;
  auto ui = [&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Both regions are measured by how much this window's vertex list grows, so each count is
    // taken right around its own begin and end.
    int before = dl->VtxBuffer.Size;
    begin_region(h.kit, 1, Rect{{100, 100}, {300, 400}});
    avail = ImGui::GetContentRegionAvail().x;
    menu_item(h.kit, "Inside", "Ctrl+I");
    used = end_region(h.kit);
    vertices_visible = dl->VtxBuffer.Size - before;
    before = dl->VtxBuffer.Size;
    begin_region(h.kit, 2, Rect{{100, 200}, {300, 400}}, RegionOptions{.invisible = true});
    hidden = allocate(h.kit, {150, 30}, Sense::Click);
    text_label(h.kit, "measured, never drawn", h.kit.style().body());
    invisible_used = end_region(h.kit);
    vertices_hidden = dl->VtxBuffer.Size - before;
  };
  h.frame(ui);
  // The point lies inside the invisible region's item, which covers x 100 to 250 and y 200 to 230.
  // The item is thus unhovered because it is invisible, not because the pointer is elsewhere.
  h.pointer(150, 210);
  h.frame(ui);
  EXPECT_FLOAT_EQ(avail, 200.0f);
  EXPECT_FLOAT_EQ(used.x, 200.0f);  // the row spans the region, not the window
  EXPECT_GT(vertices_visible, 0);
  EXPECT_EQ(vertices_hidden, 0);
  EXPECT_FALSE(hidden.hovered);
  EXPECT_GE(invisible_used.x, 150.0f);
  // The item alone is 30 high, so anything above that shows that the label below it was measured
  // too.
  EXPECT_GT(invisible_used.y, 30.0f);
  // The window's own width is back after the region.
  h.frame([&] { avail = ImGui::GetContentRegionAvail().x; });
  EXPECT_GT(avail, 700.0f);
}

TEST(Widgets, AreasFloatAndPopupsCloseOnAPressOutside) {
  Headless h;
  constexpr WidgetId kPopup = 9;
  bool interactable = true;
  Response under, anchor;
  Rect area_rect, popup_rect;
  bool popup_shown = false;
  auto ui = [&] {
    ImGui::SetCursorScreenPos(ImVec2(400, 300));
    under = allocate(h.kit, {100, 40}, Sense::Click);
    AreaOptions o;
    o.pos = {400, 300};
    o.interactable = interactable;
    begin_area(h.kit, 5, o);
    text_label(h.kit, "floating", h.kit.style().body());
    area_rect = end_area(h.kit);
    ImGui::SetCursorScreenPos(ImVec2(20, 500));
    anchor = allocate(h.kit, {60, 20}, Sense::Click);
    // Toggling on the anchor's click makes it open and close the popup. The closer below therefore
    // gets the anchor's response, so that a press there is left to this toggle.
    if (anchor.clicked) toggle_popup(kPopup);
    popup_shown = begin_popup_below(h.kit, kPopup, anchor.rect, 120);
    if (popup_shown) {
      text_label(h.kit, "a choice list", h.kit.style().body());
      ImGuiWindow* w = ImGui::GetCurrentWindow();
      popup_rect = {{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
      end_popup(h.kit);
    }
    // Runs in each frame, also when the popup is not shown; popup_rect then still holds the last
    // rectangle seen.
    close_popup_on_click_outside(h.kit, kPopup, anchor, popup_rect);
  };
  h.frame(ui);
  h.pointer(410, 305);
  // Two frames, because ImGui decides which window is under the pointer from the windows of the
  // frame before.
  h.frame(ui);
  h.frame(ui);
  EXPECT_TRUE(area_rect.contains({410, 305}));
  EXPECT_FALSE(under.hovered);  // the area is above the window
  interactable = false;
  h.frame(ui);
  h.frame(ui);
  EXPECT_TRUE(under.hovered);  // the pointer passes through

  h.click(anchor.rect.center().x, anchor.rect.center().y, ui);
  h.frame(ui);
  ASSERT_TRUE(popup_shown);
  EXPECT_GE(popup_rect.width(), 120.0f);
  EXPECT_FLOAT_EQ(popup_rect.min.y, anchor.rect.max.y);
  h.click(popup_rect.center().x, popup_rect.center().y, ui);  // inside: stays
  EXPECT_TRUE(is_popup_open(kPopup));
  h.click(700, 100, ui);
  h.frame(ui);
  EXPECT_FALSE(is_popup_open(kPopup));
}

TEST(ClosingRules, PopupsAndPanels) {
  // Popup and anchor share the edge at y = 100, as a popup placed directly below its widget does.
  // The cases below count points on an edge as inside.
  Rect popup{{100, 100}, {200, 200}};
  Rect anchor{{100, 80}, {150, 100}};
  Response widget;
  widget.rect = anchor;
  struct Case {
    bool pressed;
    std::optional<Vec2> ptr;
    bool popup_closes;
  } popup_cases[] = {
      {false, Vec2{0, 0}, false},     // no press
      {true, Vec2{150, 150}, false},  // inside the popup
      {true, Vec2{120, 90}, false},   // on the widget
      {true, Vec2{200, 200}, false},  // on the popup's edge
      {true, Vec2{300, 300}, true},   // outside
      {true, std::nullopt, true},     // no pointer position
  };
  for (const Case& c : popup_cases) {
    EXPECT_EQ(popup_should_close(c.pressed, c.ptr, widget, popup), c.popup_closes);
  }
  EXPECT_FALSE(popup_should_close(true, Vec2{300, 300}, std::nullopt, popup));  // no response

  // The first flag is the press, the second whether it landed in a popup the panel opened. Without
  // a press the panel stays, even with the pointer outside.
  EXPECT_FALSE(panel_should_close(false, false, Vec2{300, 300}, popup, anchor));
  // The press landed in a popup the panel opened (a choice list past its edge).
  EXPECT_FALSE(panel_should_close(true, true, Vec2{300, 300}, popup, anchor));
  EXPECT_TRUE(panel_should_close(true, false, std::nullopt, popup, anchor));
  EXPECT_FALSE(panel_should_close(true, false, Vec2{150, 80}, popup, anchor));  // anchor edge
  EXPECT_FALSE(panel_should_close(true, false, Vec2{100, 150}, popup, anchor));
  // One point left of the edge tested just above, which pins the border exactly: 100 is inside and
  // 99 is outside.
  EXPECT_TRUE(panel_should_close(true, false, Vec2{99, 150}, popup, anchor));
}

// The panel closer judges popups by who opened them: a press in a choice list
// the panel opened keeps it open; a press on a menu-bar title, whose menu the
// press opens, or in a popup of anyone else closes it.
TEST(ClosingRules, APanelStaysOpenOnlyForItsOwnPopups) {
  Headless h;
  const WidgetId panel_id = 0x5041;
  bool panel_open = true;
  bool own = true;  // the panel's choice list is open, else someone else's popup
  Rect popup_rect;
  const Rect anchor{{20, 20}, {60, 40}};
  auto popup = [&](const char* name, ImVec2 at) {
    // Opened again whenever it is closed, so it is still there after presses that make ImGui close
    // popups.
    if (!ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
    ImGui::SetNextWindowPos(at);
    if (ImGui::BeginPopup(name)) {
      ImGui::Dummy(ImVec2(80, 80));
      const ImVec2 p = ImGui::GetWindowPos(), sz = ImGui::GetWindowSize();
      popup_rect = {from_im(p), {p.x + sz.x, p.y + sz.y}};
      ImGui::EndPopup();
    }
  };
  auto ui = [&] {
    // Submitted before the panel's area begins, so the current window, and with it the popup's
    // opener, is the main window and not the panel.
    if (!own) popup("other", ImVec2(600, 300));  // from the main window
    if (!panel_open) return;
    AreaOptions o;
    o.pos = {100, 100};
    begin_popup_area(h.kit, panel_id, o, 150);
    ImGui::Dummy(ImVec2(150, 60));
    // Between the area's begin and end the panel is the current window, so it counts as the
    // opener. The popup lies well below the panel, so the panel's rectangle alone would judge a
    // press there as outside.
    if (own) popup("own", ImVec2(300, 500));  // reaching past the panel's edge
    const Rect panel_rect = end_popup_area(h.kit);
    close_panel_on_click_outside(h.kit, panel_open, panel_rect, anchor);
  };
  auto press_in_popup = [&] {
    // A few frames let the popup open and take its final size before its centre is used.
    for (int i = 0; i < 4; ++i)
      h.frame(ui);
    // An empty rectangle means the popup never showed, and the press would then prove nothing.
    // Inside the lambda a failed assertion leaves only the lambda, not the test.
    ASSERT_TRUE(popup_rect.is_positive());
    h.pointer(popup_rect.center().x, popup_rect.center().y);
    h.frame(ui);
    h.button(true);
    h.frame(ui);
    h.button(false);
    h.frame(ui);
  };
  press_in_popup();
  EXPECT_TRUE(panel_open) << "a press in the panel's own choice list";
  own = false;
  // Cleared so that the second round cannot press at the old popup's place; the assertion in
  // press_in_popup then proves that the other popup was shown.
  popup_rect = {};
  press_in_popup();
  EXPECT_FALSE(panel_open) << "a press in a popup the panel did not open";
}

TEST(SharedWidgets, IconLabelJobAndAccentButton) {
  LayoutJob job = icon_label_job(0xE247, "Open", " 3 ", {1, 2, 3, 255}, {4, 5, 6, 255}, true);
  // One section each for the icon, the label, the badge text and the trailing part that the last
  // argument turns on. An empty badge and false leave two, as checked at the end.
  ASSERT_EQ(job.sections.size(), 4u);
  // The code point's bits split 4, 6 and 6: 1110, 001001 and 000111, which with the UTF-8 lead
  // bits become EE, 89 and 87.
  EXPECT_EQ(job.text.substr(0, 3), "\xEE\x89\x87");  // U+E247 in three bytes
  EXPECT_EQ(job.sections[0].format.family, Family::Lucide);
  EXPECT_EQ(job.sections[0].format.size, 15.0f);
  EXPECT_EQ(job.sections[1].leading_space, 6.0f);
  EXPECT_EQ(job.sections[1].format.size, 12.5f);
  EXPECT_EQ(job.sections[2].format.family, Family::MonoBold);
  EXPECT_EQ(job.sections[2].format.color, (ui::Rgba{4, 5, 6, 255}));
  EXPECT_EQ(job.sections[3].leading_space, 5.0f);
  EXPECT_EQ(job.sections[3].format.size, 10.0f);
  EXPECT_EQ(icon_label_job(0xE247, "Open", "", {}, {}, false).sections.size(), 2u);

  Headless h;
  h.kit.apply_theme(ui::Theme::Light, ui::Density::Comfortable);
  Response r;
  int clicks = 0;
  auto ui = [&] {
    r = accent_button(h.kit, h.kit.palette(), "Retry", true, {90, 24}, true, false);
    clicks += r.clicked;
  };
  h.frame(ui);
  // The size asked for is taken exactly; the button does not shrink or grow to fit its label.
  EXPECT_EQ(r.rect.size(), (Vec2{90, 24}));
  h.click(r.rect.center().x, r.rect.center().y, ui);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace velmora::kit
