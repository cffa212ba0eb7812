#pragma once
// The desktop portal's file chooser (org.freedesktop.portal.FileChooser
// OpenFile) over the session bus, with libdbus loaded at run time so the
// program starts where it is not installed. Blocks until the user answers.
// Main thread.

#include <filesystem>
#include <optional>

namespace velmora::app::window {

// The outer none: no portal (no libdbus, no session bus, no file chooser);
// the caller tries another dialog. The inner none: the user cancelled.
std::optional<std::optional<std::filesystem::path>> portal_open_file();

}  // namespace velmora::app::window
