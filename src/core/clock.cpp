/*
 * Hands every caller the same real clock, which holds no state.
 */
#include "core/clock.hpp"

namespace velmora {

const Clock& steady_clock() {
  static const SteadyClock clock;
  return clock;
}

}  // namespace velmora
