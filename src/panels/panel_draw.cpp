#include "panels/panel_draw.hpp"

#include <unordered_set>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"
#include "kit/layers.hpp"
#include "kit/popup_frame.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "kit/utf8.hpp"

namespace velmora::ui {

namespace {

// Fields whose cursor goes to the end at their next edit callback.
std::unordered_set<ImGuiID>& cursor_to_end_pending() {
  static std::unordered_set<ImGuiID> ids;  // main thread only
  return ids;
}

// Characters typed while a field is being given the focus. ImGui reads no
// characters in the frame that asks for the focus nor in the next one, which
// makes the field active, and a frame's unread characters are gone: without
// this, typing right after the shortcut that opens a field (Ctrl+F, then at
// once the query) loses the first keys. They are kept for the first frame
// in which the field reads its input.
struct CarriedChars {
  ImGuiID field = 0;
  std::vector<ImWchar> chars;
};
CarriedChars& carried_chars() {
  static CarriedChars c;  // main thread only
  return c;
}

// Puts the characters carried for `field` in front of this frame's; true
// when there were any.
bool hand_over_carried_chars(ImGuiID field) {
  CarriedChars& c = carried_chars();
  if (c.field != field) return false;
  ImGuiIO& io = ImGui::GetIO();
  std::vector<ImWchar> all = std::move(c.chars);
  all.insert(all.end(), io.InputQueueCharacters.begin(), io.InputQueueCharacters.end());
  io.InputQueueCharacters.resize(0);
  for (ImWchar w : all)
    io.InputQueueCharacters.push_back(w);
  c = {};
  return true;
}

int text_callback(ImGuiInputTextCallbackData* data) {
  auto* text = static_cast<std::string*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
    return 0;
  }
  auto& pending = cursor_to_end_pending();
  ImGuiID id = ImGui::GetItemID();
  if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && pending.contains(id)) {
    // Byte offsets: ImGui's callback positions count UTF-8 bytes.
    data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    pending.erase(id);
  }
  return 0;
}

bool escape_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
}

}  // namespace

WidgetId panel_id(std::string_view name, std::uint64_t key) {
  ImGuiID seed = ImGui::GetID(name.data(), name.data() + name.size());
  return ImHashData(&key, sizeof key, seed);
}

WidgetId panel_id(std::string_view name, std::uint64_t key, std::uint64_t key2) {
  std::uint64_t keys[2] = {key, key2};
  ImGuiID seed = ImGui::GetID(name.data(), name.data() + name.size());
  return ImHashData(keys, sizeof keys, seed);
}

Rgba legible_color(const Palette& p, std::size_t index) {
  return ensure_contrast(p[pal::kWindowFill], p[index]);
}

float text_width(kit::DrawContext& dc, std::string_view text, Family family, float size) {
  kit::TextFormat f;
  f.family = family;
  f.size = size;
  return dc.kit.layout(kit::LayoutJob::simple(text, f))->width;
}

float paint_text(kit::DrawContext& dc, ImDrawList* dl, const Rect& rect, std::string_view text,
                 Family family, float size, Rgba color, float align_x) {
  kit::TextFormat f;
  f.family = family;
  f.size = size;
  f.color = color;
  auto galley = dc.kit.layout(kit::LayoutJob::simple(text, f));
  float x = rect.min.x + (rect.width() - galley->width) * align_x;
  float y = rect.min.y + (rect.height() - galley->height) * 0.5f;
  kit::paint_galley(dc.kit, dl, {x, y}, *galley);
  return galley->width;
}

void paint_glyph(kit::DrawContext& dc, ImDrawList* dl, const Rect& rect, char32_t glyph, float size,
                 Rgba color) {
  std::string s;
  kit::append_utf8(s, glyph);
  paint_text(dc, dl, rect, s, Family::Lucide, size, color, 0.5f);
}

void paint_status_separator(ImDrawList* dl, const Rect& space, const Palette& p) {
  const float x = space.min.x + 0.5f, cy = space.center().y;
  stroke_line(dl, {x, cy - 6.5f}, {x, cy + 6.5f}, scaled(p[pal::kQuietIcon], 0.55f));
}

void fill_rect(ImDrawList* dl, const Rect& rect, Rgba color, float radius) {
  if (color.a == 0) return;
  dl->AddRectFilled(kit::to_im(rect.min), kit::to_im(rect.max), kit::to_im_color(color), radius);
}

void stroke_rect(ImDrawList* dl, const Rect& rect, Rgba color, float radius, float width) {
  if (color.a == 0) return;
  dl->AddRect(kit::to_im(rect.min), kit::to_im(rect.max), kit::to_im_color(color), radius,
              ImDrawFlags_None, width);
}

void stroke_line(ImDrawList* dl, Vec2 a, Vec2 b, Rgba color, float width) {
  dl->AddLine(kit::to_im(a), kit::to_im(b), kit::to_im_color(color), width);
}

Response click_area(kit::DrawContext& dc, WidgetId id, const Rect& rect, std::string_view hover,
                    bool enabled, kit::Sense sense) {
  Response r = kit::interact(dc.kit, id, rect, sense, enabled);
  if (r.hovered && enabled && kit::senses_click(sense)) kit::set_pointing_hand_cursor();
  if (!hover.empty()) kit::show_tooltip_text(dc.kit, r, hover);
  return r;
}

Response agg_group_chevron(kit::DrawContext& dc, std::string_view name, const Rect& rect,
                           char32_t glyph, Rgba color, bool enabled) {
  std::string id_text = "vl_agg_chevron";
  id_text += name;
  Response r = kit::interact(dc.kit, panel_id(id_text), rect,
                             enabled ? kit::Sense::Click : kit::Sense::Hover, enabled);
  paint_glyph(dc, ImGui::GetWindowDrawList(), rect, glyph, 11.0f,
              enabled ? color : scaled(color, 0.35f));
  return r;
}

void begin_anchored_popup(kit::DrawContext& dc, WidgetId id, Vec2 pos, bool upwards, float width) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 2));
  kit::AreaOptions o;
  o.pos = pos;
  o.pivot = upwards ? Vec2{0, 1} : Vec2{0, 0};
  kit::begin_popup_area(dc.kit, id, o, width);
  ImGui::PushItemWidth(width);
}

Rect end_anchored_popup(kit::DrawContext& dc) {
  ImGui::PopItemWidth();
  Rect r = kit::end_popup_area(dc.kit);
  ImGui::PopStyleVar();
  return r;
}

bool popup_dismissed(const Rect& popup, const Rect& anchor) {
  if (escape_pressed()) return true;
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return false;
  if (!ImGui::IsMousePosValid()) return true;
  Vec2 p = kit::from_im(ImGui::GetIO().MousePos);
  return !popup.contains(p) && !anchor.contains(p);
}

float text_field_height(kit::DrawContext& dc) {
  (void)dc;
  return ImGui::GetFontSize() + 10.0f;
}

TextFieldResult text_field(kit::DrawContext& dc, WidgetId id, Vec2 pos, float width,
                           std::string& text, std::string_view hint, bool focus_request,
                           bool enabled) {
  TextFieldResult out;
  if (width <= 1.0f) return out;
  ImGui::PushID(static_cast<int>(id));
  ImGuiID field_id = ImGui::GetID("##field");
  const bool active_before = ImGui::GetActiveID() == field_id;
  const bool had_carry = hand_over_carried_chars(field_id);
  const bool carry = !active_before && (focus_request || had_carry);
  if (carry) {
    const ImGuiIO& io = ImGui::GetIO();
    carried_chars() = {field_id, {io.InputQueueCharacters.begin(), io.InputQueueCharacters.end()}};
  }
  // Focus is asked for again only while the field does not have it, so a
  // request that lasts several frames never resets what is being typed.
  if (focus_request && !active_before) {
    ImGui::SetCursorScreenPos(kit::to_im(pos));
    ImGui::SetKeyboardFocusHere();
    cursor_to_end_pending().insert(field_id);
    // The field takes the focus in the next frame: draw it at once, or the
    // first key typed would reach a field that is not active yet.
    dc.kit.request_repaint();
  }
  // ImGui reverts an active field on Escape; the panels keep what was typed.
  bool keep = ImGui::GetActiveID() == field_id && escape_pressed();
  std::string kept = keep ? text : std::string();
  ImGui::SetCursorScreenPos(kit::to_im(pos));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 5));
  ImGui::SetNextItemWidth(width);
  if (!enabled) ImGui::BeginDisabled();
  std::string hint_text(hint);
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize |
                              ImGuiInputTextFlags_CallbackAlways |
                              ImGuiInputTextFlags_EnterReturnsTrue;
  bool entered = ImGui::InputTextWithHint("##field", hint_text.c_str(), text.data(),
                                          text.capacity() + 1, flags, text_callback, &text);
  out.changed = ImGui::IsItemEdited();
  out.lost_focus = ImGui::IsItemDeactivated();
  out.has_focus = ImGui::IsItemActive();
  out.enter = entered;
  // The focus did not come: nothing is kept for a field that will not read it.
  if (carry && !out.has_focus && !focus_request) carried_chars() = {};
  if (!enabled) ImGui::EndDisabled();
  ImGui::PopStyleVar();
  if (keep) {
    text = std::move(kept);
    out.changed = false;
  }
  ImGui::PopID();
  return out;
}

void text_edit_cursor_to_end(WidgetId id, const std::string& text) {
  (void)text;
  ImGui::PushID(static_cast<int>(id));
  cursor_to_end_pending().insert(ImGui::GetID("##field"));
  ImGui::PopID();
}

}  // namespace velmora::ui
