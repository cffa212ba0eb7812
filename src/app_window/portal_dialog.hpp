#pragma once
// The desktop portal's file chooser (org.freedesktop.portal.FileChooser
// OpenFile) over the session bus, with libdbus loaded at run time so the
// program starts where it is not installed.
//
// Blocks its caller while the user chooses, so it runs on the dialog's own
// thread, never the frame's. Bounded: a portal that does not reply to the
// call, or replies and then never sends its Response, is given up on; the
// request is closed, the private connection with it, so a late answer is
// never read. The cancel flag is looked at between reads (every 100 ms).

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>

namespace velmora::app::window {

struct PortalBounds {
  // The call's reply (the request handle); a portal that is there answers at once.
  std::chrono::milliseconds reply{5000};
  // The Response after the handle: the user is choosing, so this is long.
  std::chrono::milliseconds answer{std::chrono::minutes(10)};
};

enum class PortalOutcome : std::uint8_t {
  NoPortal,  // no libdbus, no session bus, no file chooser: try another dialog
  NoAnswer,  // a bound passed: given up, try another dialog
  Answered,  // the user chose `chosen`, or cancelled (none)
};

struct PortalAnswer {
  PortalOutcome outcome = PortalOutcome::NoPortal;
  std::optional<std::filesystem::path> chosen;
};

PortalAnswer portal_open_file(const PortalBounds& bounds, const std::atomic<bool>& cancel);

}  // namespace velmora::app::window
