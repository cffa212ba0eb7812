#pragma once
// The built-in third-party notices: marker blocks parsed into licence
// entries, and the licences window's filter and opened-entry rules. Pure;
// the parse result is built once and then only read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::ui {

struct LicenceEntry {
  std::string name;
  std::vector<std::string> packages;  // never empty
  std::string text;
  std::string label;  // "{name}  —  {packages text}"
  bool operator==(const LicenceEntry&) const = default;
};

struct LicenceNotices {
  std::vector<LicenceEntry> entries;                        // file order
  std::vector<std::pair<std::string, std::size_t>> counts;  // by first appearance
  bool operator==(const LicenceNotices&) const = default;
};

// Blocks of "===LICENCE===" name "===PACKAGES===" lines "===TEXT===" text
// "===END===", markers found as plain substrings. A block cut short ends
// the list; blocks without a name or packages are skipped. A name is kept
// as written, white space trimmed at both ends: the chips count entries by
// exactly that name.
LicenceNotices parse_licence_notices(std::string_view text);

// "a", "a, b", "a, b +{n-2} more".
std::string licence_packages_text(const std::vector<std::string>& packages);

// The window's state (not saved).
struct LicencesWindowState {
  bool open = false;
  std::optional<std::string> filter;  // absent: every licence
  std::optional<std::size_t> opened_entry;
  bool operator==(const LicencesWindowState&) const = default;
};

struct LicenceChip {
  std::string label;                  // "All ({})" or "{name} ({count})"
  std::optional<std::string> filter;  // what a click sets
  bool selected = false;
};
std::vector<LicenceChip> licence_chips(const LicenceNotices& notices,
                                       const LicencesWindowState& state);
// A chip click sets the filter and closes the opened entry.
void choose_licence_chip(LicencesWindowState& state, const LicenceChip& chip);
// A click on an entry row opens it; on the opened entry, closes it.
void click_licence_entry(LicencesWindowState& state, std::size_t index);
// The entries shown under the filter, as indices in file order.
std::vector<std::size_t> visible_licence_entries(const LicenceNotices& notices,
                                                 const LicencesWindowState& state);

// The licence text broken into lines of at most `columns` characters (code
// points) for the monospace text field that shows it: a longer line breaks
// after its last space that fits, or at the limit when it has none. Lines
// that fit, blank lines and leading spaces stay as they are.
std::string wrap_licence_text(std::string_view text, std::size_t columns);

}  // namespace velmora::ui
