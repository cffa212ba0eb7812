#pragma once
// The native file-open dialog: one existing file, filters "All Supported"
// (csv, tsv), "CSV" and "TSV" in that order. Blocks the calling frame until
// the dialog closes; none when the user cancels or no dialog can be shown.
//
// Order of attempts: VELMORA_OPEN_DIALOG_RESULT (tests: its value is the
// answer, an empty value a cancel), the desktop portal's file chooser over
// D-Bus (libdbus loaded at run time), then zenity. Main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::app::window {

std::optional<std::filesystem::path> open_file_dialog_native();

// The path of a file:// URI as the portal returns it (percent-escapes
// decoded); none for another scheme or a malformed escape.
std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri);

}  // namespace velmora::app::window
