// The drop shadow under the toolkit's own popups: drawn before the popup's
// fill, below and around it in the style's shadow colour, once per popup, and
// never under ordinary windows.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "headless.hpp"

namespace velmora::kit {
namespace {

using testing::Headless;

struct Shown {
  ImGuiWindow* popup = nullptr;
  ImGuiWindow* plain = nullptr;
};

// A popup at (100, 100) and, unless it is modal, an ordinary window beside
// it, run to the frame in which the popup shows.
Shown show_popup(Headless& h, ImGuiWindowFlags popup_flags) {
  Shown s;
  auto ui = [&] {
    const ImGuiID id = ImGui::GetID("menu");
    if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(id);
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    ImGui::SetNextWindowSize(ImVec2(160, 120));
    if (ImGui::BeginPopupEx(id, popup_flags)) {
      s.popup = ImGui::GetCurrentWindow();
      ImGui::TextUnformatted("Width");
      ImGui::EndPopup();
    }
  };
  auto plain = [&] {
    ImGui::SetNextWindowPos(ImVec2(400, 100));
    ImGui::SetNextWindowSize(ImVec2(160, 120));
    ImGui::Begin("plain", nullptr, ImGuiWindowFlags_NoDecoration);
    s.plain = ImGui::GetCurrentWindow();
    ImGui::TextUnformatted("Rows");
    ImGui::End();
  };
  for (int i = 0; i < 3; ++i) {
    h.begin();
    ui();
    if (!(popup_flags & ImGuiWindowFlags_Modal)) {
      ImGui::End();  // the headless window, so the plain one is a top-level window
      plain();
      ImGui::Begin("headless");
    }
    h.end();
  }
  return s;
}

// What `dl` draws before its first vertex in the window's fill colour.
struct FirstDraws {
  int shadow_vertices = 0;    // translucent black vertices before the fill
  float lowest_shadow_y = 0;  // how far below the window they reach
  bool fill_first = false;    // the list starts with the window's own fill
};
FirstDraws first_draws(const ImDrawList& dl, ImU32 fill) {
  FirstDraws f;
  for (const ImDrawVert& v : dl.VtxBuffer) {
    if (v.col == fill) break;
    const ImU32 rgb = v.col & ~IM_COL32_A_MASK;
    if (rgb == 0 && (v.col >> IM_COL32_A_SHIFT) > 0) {
      ++f.shadow_vertices;
      f.lowest_shadow_y = std::max(f.lowest_shadow_y, v.pos.y);
    }
  }
  f.fill_first = dl.VtxBuffer.Size > 0 && dl.VtxBuffer[0].col == fill;
  return f;
}

TEST(PopupShadows, LieUnderEveryToolkitPopupAndNoOtherWindow) {
  for (const ImGuiWindowFlags flags :
       {ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove,
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_ChildMenu,
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_Modal}) {
    SCOPED_TRACE(flags);
    Headless h;
    const Shown s = show_popup(h, flags);
    ASSERT_TRUE(s.popup);
    const ImU32 popup_fill = ImGui::GetColorU32(ImGuiCol_PopupBg);  // modals' fill too
    const FirstDraws p = first_draws(*s.popup->DrawList, popup_fill);
    EXPECT_FALSE(p.fill_first) << "the shadow comes before the fill";
    EXPECT_GT(p.shadow_vertices, 0);
    // Offset 8 down, blur 28: the shadow reaches 8 + 14 below the bottom edge.
    EXPECT_NEAR(p.lowest_shadow_y, 220.0f + 8.0f + 14.0f, 2.0f);
    if (s.plain) {
      const FirstDraws w = first_draws(*s.plain->DrawList, ImGui::GetColorU32(ImGuiCol_WindowBg));
      EXPECT_EQ(w.shadow_vertices, 0) << "ordinary windows get no shadow";
    }
  }
}

TEST(PopupShadows, AreDrawnOncePerFrameAndKeepTheWindowsIndicesValid) {
  Headless h;
  const Shown s = show_popup(h, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
  ASSERT_TRUE(s.popup);
  const ImDrawList& dl = *s.popup->DrawList;
  const FirstDraws once = first_draws(dl, ImGui::GetColorU32(ImGuiCol_PopupBg));
  ASSERT_GT(once.shadow_vertices, 0);
  // The frames before reset the list, so the count is one frame's shadow.
  show_popup(h, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
  EXPECT_EQ(first_draws(dl, ImGui::GetColorU32(ImGuiCol_PopupBg)).shadow_vertices,
            once.shadow_vertices);
  unsigned elems = 0;
  for (const ImDrawCmd& c : dl.CmdBuffer) {
    EXPECT_EQ(c.IdxOffset, elems) << "commands follow each other in the index buffer";
    for (unsigned i = 0; i < c.ElemCount; ++i)
      EXPECT_LT(c.VtxOffset + dl.IdxBuffer[static_cast<int>(c.IdxOffset + i)],
                static_cast<unsigned>(dl.VtxBuffer.Size));
    elems += c.ElemCount;
  }
  EXPECT_EQ(elems, static_cast<unsigned>(dl.IdxBuffer.Size));
  ImDrawData* data = ImGui::GetDrawData();
  ASSERT_NE(data, nullptr);
  EXPECT_GT(data->CmdListsCount, 0);
}

}  // namespace
}  // namespace velmora::kit
