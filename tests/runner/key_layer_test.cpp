// The key event layer against a real (headless) ImGui: consumed presses
// never reach widgets, batches never hide a press, and the copy, wheel,
// zoom and drop events come out as the application expects.

#include <string>
#include <vector>

#include <SDL_keycode.h>

#include "headless_gui.hpp"

#include <imgui_stdlib.h>

namespace velmora::runner::testing {
namespace {

// Pushes hand-built SDL events through the collector into ImGui, then checks both what a widget
// did with them and what the FrameInput reports. The fixture's text field writes into text_ and
// asks for the keyboard once, while focused_ is false; a test that needs the focus taken anew
// resets that flag. Tests that type first run two frames without events so the field is active
// before the first key arrives. After that, frame handles one step and drain runs until the queue
// is empty, and the results are read from text_, last_ and collector_.
class KeyLayer : public HeadlessGui {
 protected:
  // Draws a text field that has the keyboard from the first frame on.
  void field(FrameInput&) {
    if (!focused_) {
      ImGui::SetKeyboardFocusHere();
      focused_ = true;
    }
    ImGui::InputText("##field", &text_);
  }

  std::string text_;
  bool focused_ = false;
};

TEST_F(KeyLayer, ConsumedPressStaysHiddenFromWidgetsUntilReleased) {
  // The press is consumed before the field is drawn, so the widget has no chance to act on it in
  // the same frame. In frames without a Backspace press the call finds nothing to take.
  auto consume_backspace = [&](FrameInput& in) {
    in.consume_key(SDLK_BACKSPACE, Mods{});
    field(in);
  };
  frame(consume_backspace);  // the field takes the keyboard
  frame(consume_backspace);
  push(text_event("abc"));
  frame(consume_backspace);
  ASSERT_EQ(text_, "abc");

  push(key_event(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE));
  frame(consume_backspace);
  EXPECT_TRUE(last_.keys()[0].consumed);
  EXPECT_EQ(text_, "abc");
  // Still held and no new event: ImGui must not see it as pressed now.
  frame([&](FrameInput& in) { field(in); });
  frame([&](FrameInput& in) { field(in); });
  EXPECT_EQ(text_, "abc");

  // The release ends the hiding of the first press. The second press is not consumed, so it
  // reaches the field and turns "abc" into "ab".
  push(key_event(false, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE));
  push(key_event(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE));
  drain([&](FrameInput& in) { field(in); });
  frame([&](FrameInput& in) { field(in); });
  EXPECT_EQ(text_, "ab");  // the unconsumed press edits
}

TEST_F(KeyLayer, ConsumingAPressRemovesTheTextItTyped) {
  frame([&](FrameInput& in) { field(in); });
  frame([&](FrameInput& in) { field(in); });
  // The text event right after a press counts as what that press typed, so "?" belongs to the
  // first key and goes away with it. The key symbol is the question mark itself, with Shift still
  // reported as a modifier.
  push(key_event(true, SDL_SCANCODE_SLASH, SDLK_QUESTION, KMOD_LSHIFT));
  push(text_event("?"));
  push(key_event(true, SDL_SCANCODE_Y, SDLK_y));
  push(text_event("y"));
  push(text_event("é"));  // an input method's commit, without a press
  frame([&](FrameInput& in) {
    // Three text events but only two presses: the committed "é" makes no key entry and must
    // survive the consumption.
    ASSERT_EQ(in.keys().size(), 2u);
    EXPECT_EQ(in.keys()[0].text, "?");
    EXPECT_TRUE(in.consume_key(SDLK_QUESTION, Mods{.shift = true}));
    EXPECT_FALSE(in.consume_key(SDLK_QUESTION, Mods{.shift = true}));  // only once
    EXPECT_EQ(in.text(), "yé");
    field(in);
  });
  EXPECT_EQ(text_, "yé");
}

TEST_F(KeyLayer, ConsumeMatchesModifiersExactlyAndHidesFromIsKeyPressed) {
  push(key_event(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL));
  push(key_event(true, SDL_SCANCODE_W, SDLK_w, KMOD_LCTRL));
  frame([&](FrameInput& in) {
    EXPECT_TRUE(in.mods.ctrl || ImGui::GetIO().KeyCtrl);
    // The two failed attempts come first on purpose: a mismatch must leave the press in place,
    // which the IsKeyPressed check after them confirms. The exact match then hides the key at
    // once, within the same frame, both as pressed and as held.
    EXPECT_FALSE(in.consume_key(SDLK_w, Mods{}));
    EXPECT_FALSE(in.consume_key(SDLK_w, Mods{.ctrl = true, .shift = true}));
    EXPECT_TRUE(ImGui::IsKeyPressed(SDL_SCANCODE_W));
    EXPECT_TRUE(in.consume_key(SDLK_w, Mods{.ctrl = true}));
    EXPECT_FALSE(ImGui::IsKeyPressed(SDL_SCANCODE_W));
    EXPECT_FALSE(ImGui::IsKeyDown(SDL_SCANCODE_W));
  });
}

TEST_F(KeyLayer, CopyRequest) {
  struct Case {
    const char* name;
    SDL_Scancode sc;
    SDL_Keycode sym;
    Uint16 mod;
    bool repeat;
    bool in_text_field;
    bool want;
  };
  // A copy needs Ctrl from either side with C or Insert, or the dedicated copy key. Shift or Alt
  // on top, a repeated press or a focused text field each rule it out.
  const Case cases[] = {
      {"ctrl+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, false, false, true},
      {"ctrl+insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_RCTRL, false, false, true},
      {"copy key", SDL_SCANCODE_COPY, SDLK_COPY, 0, false, false, true},
      {"ctrl+shift+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, false, false, false},
      {"ctrl+alt+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LALT, false, false, false},
      {"plain c", SDL_SCANCODE_C, SDLK_c, 0, false, false, false},
      {"held ctrl+c repeating", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, true, false, false},
      // Last: the field keeps the keyboard afterwards.
      {"ctrl+c in a text field", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lets the field ask for the keyboard again in the case that draws it; the two frames that
    // follow give the request time to take effect.
    focused_ = false;
    auto ui = [&](FrameInput& in) {
      if (c.in_text_field) field(in);
    };
    frame(ui);
    frame(ui);
    push(key_event(true, c.sc, c.sym, c.mod, c.repeat));
    frame(ui);
    EXPECT_EQ(last_.copy_requested, c.want);
    // Without the release the key would still be down when the next case starts, and its press
    // would not be a fresh one.
    push(key_event(false, c.sc, c.sym, c.mod));
    drain([](FrameInput&) {});
  }
}

TEST_F(KeyLayer, PressAndReleaseInOneBatchAreSeenOnTwoFrames) {
  ImVec2 center;
  int clicks = 0;
  auto ui = [&](FrameInput&) {
    if (ImGui::Button("Press me", ImVec2(120, 40))) ++clicks;
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    center = ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2);
  };
  // This frame only measures the button, so that the mouse events below can aim at its center.
  frame(ui);
  int x = static_cast<int>(center.x), y = static_cast<int>(center.y);
  push(motion_event(x, y));
  push(button_event(true, x, y));
  push(button_event(false, x, y));
  push(button_event(true, x, y));
  push(button_event(false, x, y));
  int frames = drain(ui);
  // Two presses and two releases are four changes of one button, and ImGui sees one state per
  // frame, so fewer than four frames would lose a click. The pointer move may cost another.
  EXPECT_GE(frames, 4);
  // One more frame without events, so that a click counted late or twice would show in the total.
  frame(ui);
  EXPECT_EQ(clicks, 2);  // both clicks, each counted once

  // Typing the same letter twice in one batch.
  focused_ = false;
  text_.clear();
  frame([&](FrameInput& in) { field(in); });
  frame([&](FrameInput& in) { field(in); });
  // The same key goes down twice in six queued events. Both letters arrive only if the release
  // between them gets a frame in which it is seen.
  for (int i = 0; i < 2; ++i) {
    push(key_event(true, SDL_SCANCODE_A, SDLK_a));
    push(text_event("a"));
    push(key_event(false, SDL_SCANCODE_A, SDLK_a));
  }
  drain([&](FrameInput& in) { field(in); });
  EXPECT_EQ(text_, "aa");
}

// Ctrl+digit is a shortcut, never typing: however the presses and releases
// of Ctrl and the digit fall into batches, a text field never sees the digit
// without Ctrl held, and a press after Ctrl's release types as usual.
TEST_F(KeyLayer, ModifiersAreTheOnesEachEventCameWith) {
  struct Case {
    const char* name;
    bool ctrl_in_earlier_frame;
  };
  const Case cases[] = {
      {"Ctrl held since an earlier frame, let go with the digit", true},
      {"Ctrl, the digit and both releases in one go", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    focused_ = false;
    text_.clear();
    ++n;  // a field of its own per case
    // The changing ID makes ImGui treat the field as a new widget, so no editing state from the
    // previous case is carried in.
    auto ui = [&](FrameInput& in) {
      ImGui::PushID(n);
      field(in);
      ImGui::PopID();
    };
    frame(ui);
    frame(ui);
    push(key_event(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL));
    if (c.ctrl_in_earlier_frame) frame(ui);
    push(key_event(true, SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL));
    push(text_event("1"));
    // Ctrl goes up before the digit does and this event carries no modifier. If the state after
    // the whole batch were used for the digit, it would look like plain typing.
    push(key_event(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
    push(key_event(false, SDL_SCANCODE_1, SDLK_1));
    std::vector<bool> ctrl_with_digit;
    drain([&](FrameInput& in) {
      // Adds one entry per frame that lists the digit's press. The expected single true means that
      // the press was seen exactly once, with Ctrl held for both the FrameInput and ImGui.
      for (const KeyEvent& k : in.keys())
        if (k.key == SDLK_1) ctrl_with_digit.push_back(in.mods.ctrl && ImGui::GetIO().KeyCtrl);
      ui(in);
    });
    EXPECT_EQ(text_, "");
    EXPECT_EQ(ctrl_with_digit, std::vector<bool>{true});
    push(key_event(true, SDL_SCANCODE_2, SDLK_2));
    push(text_event("2"));
    push(key_event(false, SDL_SCANCODE_2, SDLK_2));
    drain(ui);
    EXPECT_EQ(text_, "2");
  }
}

TEST_F(KeyLayer, WheelScrollsInPointsAndCtrlWheelZooms) {
  push(wheel_event(0.5f, -2.0f));
  frame([](FrameInput&) {});
  EXPECT_FLOAT_EQ(last_.wheel.x, 0.5f * kPointsPerWheelNotch);
  EXPECT_FLOAT_EQ(last_.wheel.y, -2.0f * kPointsPerWheelNotch);
  EXPECT_FLOAT_EQ(last_.zoom_factor, 1.0f);

  // A flipped wheel reports the opposite direction, so one notch up must come out as one notch
  // down.
  push(wheel_event(0.0f, 1.0f, /*flipped=*/true));
  frame([](FrameInput&) {});
  EXPECT_FLOAT_EQ(last_.wheel.y, -kPointsPerWheelNotch);

  // The wheel event itself has no modifier field, so Ctrl must come from the key press queued
  // before it. Two notches multiply, giving the square of the factor for one, and the scroll
  // amount is zero so that a zoom does not scroll as well.
  push(key_event(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL));
  push(wheel_event(0.0f, 2.0f));
  frame([](FrameInput&) { EXPECT_EQ(ImGui::GetIO().MouseWheel, 0.0f); });
  EXPECT_FLOAT_EQ(last_.zoom_factor, kZoomPerWheelNotch * kZoomPerWheelNotch);
  EXPECT_EQ(last_.wheel, Vec2{});
}

TEST_F(KeyLayer, DropsArriveInOrderAndFocusLossReleasesKeys) {
  for (const char* path : {"/tmp/b.csv", "/tmp/a b.tsv"}) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    // SDL gives out drop paths as heap strings that the receiver releases with SDL_free, so the
    // test makes its copy with SDL's own allocator.
    e.drop.file = SDL_strdup(path);
    push(e);
  }
  push(key_event(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
  frame([](FrameInput&) {});
  ASSERT_EQ(last_.dropped_files.size(), 2u);
  EXPECT_EQ(last_.dropped_files[0], "/tmp/b.csv");
  EXPECT_EQ(last_.dropped_files[1], "/tmp/a b.tsv");
  EXPECT_TRUE(collector_.mods().shift);

  // No release of Shift is ever queued. The loss of focus alone must clear it, in the collector
  // and in ImGui.
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(lost);
  drain([](FrameInput&) {});
  EXPECT_FALSE(collector_.mods().shift);  // no stuck modifier after Alt+Tab
  EXPECT_FALSE(ImGui::GetIO().KeyShift);
}

TEST_F(KeyLayer, PointerPositionDeltaAndVelocityAreInPoints) {
  push(motion_event(100, 100));
  // Calls the collector directly with chosen times, so the interval does not depend on the frame
  // clock. The scale of 0.5 turns 100 pixels into 50 points.
  FrameInput first = collector_.take_frame(10.0, 0.5f);
  ASSERT_TRUE(first.pointer.pos.has_value());
  EXPECT_EQ(*first.pointer.pos, (Vec2{50, 50}));
  push(motion_event(110, 100));
  // The pointer moved 10 pixels, or 5 points, in 0.05 seconds, which gives 100 points per second.
  // The tolerance covers rounding in the time difference.
  FrameInput second = collector_.take_frame(10.05, 0.5f);
  EXPECT_EQ(second.pointer.delta, (Vec2{5, 0}));
  EXPECT_NEAR(second.pointer.velocity.x, 100.0f, 0.5f);  // 5 pt in 50 ms

  // After the pointer leaves the window there is no position at all, rather than the last known
  // one, and the speed drops to zero at once.
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  push(leave);
  FrameInput gone = collector_.take_frame(10.1, 0.5f);
  EXPECT_FALSE(gone.pointer.pos.has_value());
  EXPECT_EQ(gone.pointer.velocity, Vec2{});
}

}  // namespace
}  // namespace velmora::runner::testing
