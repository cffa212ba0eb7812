/*
 * Queues SDL events and turns them into one FrameInput per frame, keeping held keys and buttons
 * between frames. push stores the events, and take_frame applies them in order until one conflicts
 * with what the batch already contains. That event and all behind it wait for the next frame, so a
 * quick press and release is seen as down in one frame and up in a later one. The per-batch flags
 * set by apply are what conflicts reads, so they are cleared before each batch.
 */
#include "runner/input_collector.hpp"

#include <cmath>

namespace velmora::runner {

namespace {

// The results match the order of PointerButton, which apply relies on when it casts the index; SDL
// itself numbers the middle button before the right.
int button_index(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

// Scancode 0 is SDL's unknown key; the upper bound keeps the value inside the per-key bit sets.
bool valid_scancode(int sc) {
  return sc > 0 && sc < InputCollector::kScancodes;
}

bool modifier_scancode(int sc) {
  switch (sc) {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
      return true;
    default:
      return false;
  }
}

Mods mods_from_sdl(Uint16 m) {
  return {(m & KMOD_CTRL) != 0, (m & KMOD_SHIFT) != 0, (m & KMOD_ALT) != 0, (m & KMOD_GUI) != 0};
}

}  // namespace

InputCollector::~InputCollector() {
  // A dropped file's name belongs to the receiver of the event, so names still queued are freed
  // here.
  for (SDL_Event& e : pending_) {
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
  }
}

// Returns true when the event was taken, even if it is then ignored, and false when it is left to
// the caller.
bool InputCollector::push(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_DROPFILE:
      pending_.push_back(e);
      return true;
    case SDL_DROPTEXT:
      SDL_free(e.drop.file);
      return true;
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE:
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
          pending_.push_back(e);
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

// Tells whether applying the event now would hide an earlier one of the same batch. With all flags
// clear nothing conflicts, so each batch takes at least one event and the queue keeps moving.
bool InputCollector::conflicts(const SDL_Event& e) const {
  switch (e.type) {
    case SDL_KEYDOWN: {
      int sc = e.key.keysym.scancode;
      // If A goes down and then Ctrl, Ctrl waits; otherwise the frame's single modifier state
      // would claim that Ctrl was held for A.
      if (modifier_scancode(sc) && !e.key.repeat && modifier_read_in_batch_) return true;
      return !e.key.repeat && valid_scancode(sc) &&
             released_in_batch_[static_cast<std::size_t>(sc)];
    }
    case SDL_KEYUP: {
      int sc = e.key.keysym.scancode;
      if (modifier_scancode(sc) && modifier_read_in_batch_) return true;
      return valid_scancode(sc) && pressed_in_batch_[static_cast<std::size_t>(sc)];
    }
    case SDL_MOUSEBUTTONDOWN: {
      int b = button_index(e.button.button);
      return b >= 0 && button_released_in_batch_[static_cast<std::size_t>(b)];
    }
    case SDL_MOUSEBUTTONUP: {
      int b = button_index(e.button.button);
      return b >= 0 && button_pressed_in_batch_[static_cast<std::size_t>(b)];
    }
    case SDL_WINDOWEVENT:
      // Losing focus releases everything: a press in this batch must be seen first.
      return e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && anything_pressed_in_batch_;
    default:
      return false;
  }
}

void InputCollector::apply(const SDL_Event& e, FrameInput& out, float window_to_points) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      int sc = e.key.keysym.scancode;
      if (valid_scancode(sc)) {
        auto i = static_cast<std::size_t>(sc);
        // Auto-repeat of a held key does not count as a new press, so its release can share the
        // batch: an earlier frame has already shown the key down.
        if (!held_[i]) pressed_in_batch_[i] = true;
        held_[i] = true;
        anything_pressed_in_batch_ = true;
      }
      if (!modifier_scancode(sc)) modifier_read_in_batch_ = true;
      KeyEvent k;
      k.key = e.key.keysym.sym;
      k.scancode = sc;
      k.mods = mods_from_sdl(e.key.keysym.mod);
      k.repeat = e.key.repeat != 0;
      out.add_key(std::move(k));
      break;
    }
    case SDL_KEYUP: {
      int sc = e.key.keysym.scancode;
      if (valid_scancode(sc)) {
        auto i = static_cast<std::size_t>(sc);
        held_[i] = false;
        // Suppression ends with the release, so the next press reaches ImGui again.
        suppressed_[i] = false;
        released_in_batch_[i] = true;
      }
      break;
    }
    case SDL_TEXTINPUT:
      modifier_read_in_batch_ = true;
      out.add_text(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      mouse_window_ = Vec2{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      mouse_window_ = Vec2{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      int b = button_index(e.button.button);
      // Other buttons, such as side buttons, only update the position.
      if (b < 0) break;
      auto i = static_cast<std::size_t>(b);
      modifier_read_in_batch_ = true;
      buttons_[i] = down;
      if (down) {
        button_pressed_in_batch_[i] = true;
        anything_pressed_in_batch_ = true;
      } else {
        button_released_in_batch_[i] = true;
      }
      out.pointer.buttons.push_back(
          {static_cast<PointerButton>(b),
           down,
           {mouse_window_->x * window_to_points, mouse_window_->y * window_to_points},
           e.button.clicks});
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL reports flipped scrolling with opposite signs; this restores the usual directions.
      float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      float x = e.wheel.preciseX * dir;
      float y = e.wheel.preciseY * dir;
      modifier_read_in_batch_ = true;
      if (mods().ctrl) {
        // Notches multiply: two up give 1.1 * 1.1 = 1.21, and one down gives about 0.91.
        out.zoom_factor *= std::pow(kZoomPerWheelNotch, y);
      } else {
        out.wheel.x += x * kPointsPerWheelNotch;
        out.wheel.y += y * kPointsPerWheelNotch;
        imgui_wheel_.x += x;
        imgui_wheel_.y += y;
      }
      break;
    }
    case SDL_DROPFILE:
      if (e.drop.file) {
        out.dropped_files.emplace_back(e.drop.file);
        SDL_free(e.drop.file);
      }
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focus_event_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focus_event_ = false;
          held_.reset();
          // Without this, a key consumed before the focus change could stay hidden from ImGui when
          // pressed afresh.
          suppressed_.reset();
          buttons_ = {};
          break;
        case SDL_WINDOWEVENT_LEAVE:
          mouse_window_.reset();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

FrameInput InputCollector::take_frame(double now, float window_to_points) {
  FrameInput out;
  pressed_in_batch_.reset();
  released_in_batch_.reset();
  button_pressed_in_batch_ = {};
  button_released_in_batch_ = {};
  anything_pressed_in_batch_ = false;
  modifier_read_in_batch_ = false;
  imgui_wheel_ = {};
  focus_event_.reset();
  while (!pending_.empty() && !conflicts(pending_.front())) {
    SDL_Event e = pending_.front();
    // Removed before apply frees a dropped file's name, so the destructor cannot free it a second
    // time.
    pending_.pop_front();
    apply(e, out, window_to_points);
  }
  // No modifier changed after the batch's first key, text, button or wheel
  // event, so this is the state each of them came with.
  out.mods = mods();

  std::optional<Vec2> pos;
  if (mouse_window_)
    pos = Vec2{mouse_window_->x * window_to_points, mouse_window_->y * window_to_points};
  out.pointer.pos = pos;
  out.pointer.window_pos = mouse_window_;
  out.pointer.down = buttons_;
  // Without a position in both frames the delta stays zero, so a pointer that left at x 100 and
  // returns frames later at x 400 does not report a jump of 300.
  if (pos && pointer_points_) {
    out.pointer.delta = {pos->x - pointer_points_->x, pos->y - pointer_points_->y};
  }
  if (pos) {
    // A sample is added each frame even when the pointer rests, so the velocity falls to zero as
    // older positions leave the window.
    velocity_.add(now, *pos);
  } else {
    velocity_.clear();
  }
  out.pointer.velocity = velocity_.velocity(now);
  pointer_points_ = pos;
  return out;
}

bool InputCollector::key_down_for_imgui(int scancode) const {
  if (!valid_scancode(scancode)) return false;
  auto i = static_cast<std::size_t>(scancode);
  return held_[i] && !suppressed_[i];
}

// Built from the held keys, so suppressing a modifier for ImGui does not change the result. Either
// side's key is enough.
Mods InputCollector::mods() const {
  auto h = [&](SDL_Scancode sc) { return held_[static_cast<std::size_t>(sc)]; };
  return {h(SDL_SCANCODE_LCTRL) || h(SDL_SCANCODE_RCTRL),
          h(SDL_SCANCODE_LSHIFT) || h(SDL_SCANCODE_RSHIFT),
          h(SDL_SCANCODE_LALT) || h(SDL_SCANCODE_RALT),
          h(SDL_SCANCODE_LGUI) || h(SDL_SCANCODE_RGUI)};
}

// Hides the key from ImGui while held_ still records it as down; its release or a loss of focus
// lifts this.
void InputCollector::suppress(int scancode) {
  if (valid_scancode(scancode)) suppressed_[static_cast<std::size_t>(scancode)] = true;
}

}  // namespace velmora::runner
