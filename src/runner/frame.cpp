/*
 * Records the application's requests in Outputs for the runner to read, and wraps the SDL
 * clipboard and URL opening.
 */
#include "runner/frame.hpp"

#include <SDL_clipboard.h>
#include <SDL_stdinc.h>

#include "runner/platform.hpp"

namespace velmora::runner {

void Frame::request_repaint_after(std::chrono::nanoseconds d) {
  if (d <= std::chrono::nanoseconds::zero()) {
    out_.repaint = true;
    return;
  }
  // The shortest delay wins: 500 ms and then 200 ms leaves 200, and a later 300 changes nothing.
  if (!out_.repaint_after || d < *out_.repaint_after) out_.repaint_after = d;
}

void Frame::request_discard(std::string_view reason) {
  out_.discard = true;
  if (out_.discard_reason.empty()) out_.discard_reason = reason;
}

std::string Frame::clipboard_text() const {
  char* t = SDL_GetClipboardText();
  std::string out = t ? t : "";
  SDL_free(t);
  return out;
}

Result<void> Frame::open_url(std::string_view url) const {
  return runner::open_url(url);
}

void Frame::begin_rerun(int pass) {
  info_.pass = pass;
  // Only the discard is reset; other requests made in the dropped pass carry over.
  out_.discard = false;
  out_.discard_reason.clear();
}

}  // namespace velmora::runner
