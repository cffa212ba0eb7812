/*
 * Repeats the update until it stops asking for a discard or the reruns run out.
 */
#include "runner/frame_passes.hpp"

namespace velmora::runner {

int run_frame_passes(Frame& frame, const PassSteps& steps,
                     const std::function<void(Frame&)>& update) {
  for (int pass = 0;; ++pass) {
    steps.begin(pass);
    update(frame);
    if (!frame.outputs().discard) return pass + 1;
    // With kMaxReruns at 2 this is reached on pass 2, and the function returns 3.
    if (pass == kMaxReruns) {
      frame.outputs().discard = false;
      frame.request_repaint();
      return pass + 1;
    }
    steps.drop();
    frame.input().strip_events();
    frame.begin_rerun(pass + 1);
  }
}

}  // namespace velmora::runner
