#pragma once
// The notice of what the last column conversion lost or could not do.
// Main thread; read by the status bar.

#include <optional>
#include <string>

#include "engine/tab_document.hpp"

namespace velmora::engine {

// Sets the tab's conversion notice to `text` from now on.
void set_conversion_notice(TabDocument& tab, std::string text);

// The tab's conversion notice while fewer than 6 whole seconds have passed
// since it was set; asks for a repaint when it is due to disappear.
std::optional<std::string> conversion_notice_text(const TabDocument& tab,
                                                  const TabContext& context);

}  // namespace velmora::engine
