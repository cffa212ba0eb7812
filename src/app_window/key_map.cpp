/*
 * Translates the runner's key events into shortcut presses and carries the handler's verdict back.
 * map_keys runs first, the handler then marks presses consumed, and hand_back passes those marks
 * on to the same runner input. The parallel `source` list ties each press to its event.
 */
#include "app_window/key_map.hpp"

#include <SDL_keycode.h>

namespace velmora::app::window {

Key shortcut_key(runner::Key k, bool shift) {
  // SDL's digit keycodes are consecutive, so the difference is the digit: SDLK_5 gives
  // digit_key(5).
  if (k >= SDLK_0 && k <= SDLK_9) return digit_key(k - SDLK_0);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return Key::Other;  // the keypad's digits navigate
  switch (k) {
    case SDLK_a:
      return Key::A;
    case SDLK_d:
      return Key::D;
    case SDLK_f:
      return Key::F;
    case SDLK_g:
      return Key::G;
    case SDLK_j:
      return Key::J;
    case SDLK_o:
      return Key::O;
    case SDLK_q:
      return Key::Q;
    case SDLK_w:
      return Key::W;
    case SDLK_EQUALS:
    case SDLK_KP_EQUALS:
      return Key::Equals;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
      return Key::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return Key::Minus;
    case SDLK_SLASH:
      // The keycode names the key without its modifiers, so a shifted slash still arrives here as
      // a slash.
      return shift ? Key::Question : Key::Slash;
    case SDLK_QUESTION:
      return Key::Question;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
      return Key::Escape;
    default:
      return Key::Other;
  }
}

MappedKeys map_keys(const runner::FrameInput& in) {
  MappedKeys out;
  const auto keys = in.keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const runner::KeyEvent& e = keys[i];
    if (e.consumed) continue;
    KeyPress p;
    p.key = shortcut_key(e.key, e.mods.shift);
    p.mods = linux_mods(e.mods.ctrl, e.mods.shift, e.mods.alt);
    out.frame.presses.push_back(p);
    // Skipped events make the two numberings differ: of events 0, 1 and 2 with 1 already consumed,
    // the presses 0 and 1 have sources 0 and 2. Both lists must grow together.
    out.source.push_back(i);
  }
  out.frame.zoom_factor = in.zoom_factor;
  out.frame.copy_requested = in.copy_requested;
  return out;
}

void hand_back(runner::FrameInput& in, const MappedKeys& keys) {
  for (std::size_t n = 0; n < keys.frame.presses.size(); ++n) {
    // Needs the same input that map_keys read, with its keys in unchanged order, since the stored
    // index is used as it is.
    if (keys.frame.presses[n].consumed) in.consume(keys.source[n]);
  }
}

}  // namespace velmora::app::window
