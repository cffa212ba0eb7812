/*
 * Stamps a tab with a short message and the time it was set, then hands the message back until six
 * seconds have passed.
 */
#include "engine/conversion_notice.hpp"

#include <chrono>
#include <utility>

namespace velmora::engine {

void set_conversion_notice(TabDocument& tab, std::string text) {
  tab.conversion_notice = std::move(text);
  tab.conversion_notice_at = tab.gui_context.now();
}

std::optional<std::string> conversion_notice_text(const TabDocument& tab,
                                                  const TabContext& context) {
  if (!tab.conversion_notice || !tab.conversion_notice_at) return std::nullopt;
  constexpr Nanos kShown = std::chrono::seconds(6);
  const Instant now = context.now();
  // A clock reading earlier than the stamp counts as zero elapsed, so the repaint delay never
  // exceeds six seconds.
  const Nanos elapsed =
      now > *tab.conversion_notice_at ? Nanos(now - *tab.conversion_notice_at) : Nanos(0);
  // At 5.9 s the count is 5: the text still shows, with a repaint due in 0.1 s.
  if (std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() >= 6) return std::nullopt;
  context.repaint.request_repaint_after(kShown - elapsed);
  return tab.conversion_notice;
}

}  // namespace velmora::engine
