#pragma once
// The native file-open dialog: one existing file, filters "All Supported"
// (csv, tsv), "CSV" and "TSV" in that order; none when the user cancels or no
// dialog can be shown.
//
// Order of attempts: VELMORA_OPEN_DIALOG_RESULT (tests: its value is the
// answer, an empty value a cancel), the desktop portal's file chooser over
// D-Bus (libdbus loaded at run time), then zenity, once, when the portal is
// missing or did not answer within its bounds.
//
// open_file_dialog_native blocks until the dialog closes: it runs on the
// dialog's own thread (OpenDialogJob), never the frame's. A raised cancel
// flag ends it within about 100 ms (zenity is terminated).

#include <atomic>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app_window/portal_dialog.hpp"

namespace velmora::app::window {

std::optional<std::filesystem::path> open_file_dialog_native(const PortalBounds& bounds,
                                                             const std::atomic<bool>& cancel);

// The path of a file:// URI as the portal returns it (percent-escapes
// decoded); none for another scheme or a malformed escape.
std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri);

}  // namespace velmora::app::window
