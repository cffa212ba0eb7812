#pragma once
// Desktop services: opening a URL in the user's browser.

#include <string_view>

#include "core/result.hpp"

namespace velmora::runner {

// Only these schemes are handed to the desktop: a file:// or custom-scheme
// URL from data could start arbitrary handlers.
bool is_openable_url(std::string_view url);

// Starts the desktop's opener (xdg-open, or $VELMORA_URL_OPENER) with the URL
// as its only argument, through posix_spawn, never a shell. Does not wait;
// the child is reaped on a detached thread. Any thread.
Result<void> open_url(std::string_view url);

}  // namespace velmora::runner
