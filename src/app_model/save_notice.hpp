#pragma once
// Tells the person, once, that the preferences or the session cannot be
// saved (a read-only or full data directory): the first failed save of each
// gives a notice for the window; the saves after it that fail stay quiet
// until one of that kind succeeds again. Standard error is never used for
// it. The two are written on different threads, so one failure often comes
// a moment after the other: while the first notice is still up, the second
// widens it instead of replacing it. Main thread.

#include <optional>
#include <string>

#include "core/clock.hpp"
#include "core/save_report.hpp"

namespace velmora::app {

class SaveFailureNotice {
 public:
  // How long the window shows a notice.
  explicit SaveFailureNotice(Nanos shown_for) : shown_for_(shown_for) {}

  // The text to show for the save outcomes that came in since the last
  // call (none, one or both kinds), when a failure among them is new.
  std::optional<std::string> take(const std::optional<SaveOutcome>& prefs,
                                  const std::optional<SaveOutcome>& session, Instant now);

  struct Kind {
    bool told = false;
    std::string reason;
    Instant told_at{};
  };

 private:
  Kind prefs_, session_;
  Nanos shown_for_;
};

}  // namespace velmora::app
