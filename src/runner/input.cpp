/*
 * Keeps one frame's key presses and typed text linked, so that consuming a press also removes what
 * it typed. The builder adds events in arrival order, because text is matched to the press just
 * before it. The velocity estimator is separate: a ring of timed positions that outlasts single
 * frames.
 */
#include "runner/input.hpp"

#include <SDL_keycode.h>

namespace velmora::runner {

bool FrameInput::consume_key(Key key, Mods with) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const KeyEvent& e = keys_[i];
    if (!e.consumed && e.key == key && e.mods == with) {
      consume(i);
      return true;
    }
  }
  return false;
}

void FrameInput::consume(std::size_t index) {
  if (index >= keys_.size() || keys_[index].consumed) return;
  // Marked before the hook runs, because the hook calls text() and expects this press to be left
  // out already.
  keys_[index].consumed = true;
  if (hook_) hook_(keys_[index]);
}

std::string FrameInput::text() const {
  std::string out;
  for (const TextPiece& p : text_) {
    if (p.key >= 0 && keys_[static_cast<std::size_t>(p.key)].consumed) continue;
    out += p.text;
  }
  return out;
}

void FrameInput::add_key(KeyEvent e) {
  keys_.push_back(std::move(e));
  last_event_was_press_ = true;
}

void FrameInput::add_text(std::string text) {
  int key = -1;
  // Only the first text after a press belongs to it. Further text gets key -1 and stays even if
  // that press is consumed.
  if (last_event_was_press_ && !keys_.empty() && keys_.back().text.empty()) {
    key = static_cast<int>(keys_.size() - 1);
    keys_.back().text = text;
  }
  text_.push_back({std::move(text), key});
  last_event_was_press_ = false;
}

bool FrameInput::copy_key_pressed() const {
  for (const KeyEvent& e : keys_) {
    if (e.repeat) continue;
    bool ctrl_only = e.mods.ctrl && !e.mods.alt && !e.mods.super;
    if (ctrl_only && !e.mods.shift && e.key == SDLK_c) return true;
    if (ctrl_only && e.key == SDLK_INSERT) return true;
    if (e.key == SDLK_COPY) return true;
  }
  return false;
}

void FrameInput::strip_events() {
  keys_.clear();
  text_.clear();
  last_event_was_press_ = false;
  wheel = {};
  zoom_factor = 1.0f;
  copy_requested = false;
  dropped_files.clear();
  pointer.buttons.clear();
  pointer.delta = {};
  rerun = true;
}

bool copy_request(const FrameInput& in, bool text_field_active) {
  return !text_field_active && in.copy_key_pressed();
}

void VelocityEstimator::add(double t, Vec2 pos) {
  samples_[head_] = {t, pos};
  head_ = (head_ + 1) % kCap;
  if (n_ < kCap) ++n_;
}

Vec2 VelocityEstimator::velocity(double now) const {
  if (n_ < 2) return {};
  // head_ is the next slot to write, so the newest sample is one behind it; adding kCap first
  // keeps the unsigned index from wrapping below zero when head_ is 0.
  const Sample& newest = samples_[(head_ + kCap - 1) % kCap];
  if (now - newest.t > kWindowSeconds) return {};  // the pointer has rested
  // The oldest sample still inside the window.
  const Sample* oldest = &newest;
  // With x 0, 10 and 24 at 0.00, 0.05 and 0.12 s and now at 0.12, the first sample is too old, so
  // the result is 14 points over 0.07 s, or 200 per second.
  for (std::size_t k = 1; k < n_; ++k) {
    const Sample& s = samples_[(head_ + kCap - 1 - k) % kCap];
    if (now - s.t > kWindowSeconds) break;
    oldest = &s;
  }
  double span = newest.t - oldest->t;
  // Also covers a newest sample that is alone in the window, where the span is 0.
  if (span <= 1e-6) return {};
  return {static_cast<float>((newest.pos.x - oldest->pos.x) / span),
          static_cast<float>((newest.pos.y - oldest->pos.y) / span)};
}

}  // namespace velmora::runner
