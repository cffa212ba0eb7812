/*
 * Turns one block of notice text into licence entries and answers what the licences window shows
 * for them. The parser fills the entries first and then derives the per-name counts from them, so
 * both describe the same list. The chips and the visible rows are worked out afresh from that
 * result plus the window state, while the two click functions change nothing but the state.
 * Wrapping stands apart: it takes any text and a column limit and keeps no state.
 */
#include "toolbar_logic/licence_notices.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/unicode.hpp"

namespace velmora::ui {
namespace {

// The parts before and after the first `marker`, or nothing when absent.
std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view s,
                                                                        std::string_view marker) {
  const std::size_t at = s.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{s.substr(0, at), s.substr(at + marker.size())};
}

std::vector<std::string> package_lines(std::string_view s) {
  std::vector<std::string> out;
  // With no line feed left, substr takes the remainder, so an unterminated last line still counts:
  // "a\r\n\nb" gives "a" and "b".
  while (!s.empty()) {
    const std::size_t nl = s.find('\n');
    std::string_view line = s.substr(0, nl);
    s = nl == std::string_view::npos ? std::string_view{} : s.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_white_space(line);
    if (!line.empty()) out.emplace_back(line);
  }
  return out;
}

// Strips line feeds alone, so the spaces that indent a text's first line survive.
std::string_view trim_line_feeds(std::string_view s) {
  while (!s.empty() && s.front() == '\n')
    s.remove_prefix(1);
  while (!s.empty() && s.back() == '\n')
    s.remove_suffix(1);
  return s;
}

}  // namespace

LicenceNotices parse_licence_notices(std::string_view rest) {
  LicenceNotices out;
  for (;;) {
    // Each search starts behind the previous marker, so the four must come in this order. A
    // missing one leaves the loop with the entries gathered so far.
    const auto a = split_once(rest, "===LICENCE===");
    if (!a) break;
    const auto b = split_once(a->second, "===PACKAGES===");
    if (!b) break;
    const auto c = split_once(b->second, "===TEXT===");
    if (!c) break;
    const auto d = split_once(c->second, "===END===");
    if (!d) break;
    // Must precede the `continue` below, or a skipped block would be parsed again forever.
    rest = d->second;
    LicenceEntry e;
    e.name = std::string(trim_white_space(b->first));
    e.packages = package_lines(c->first);
    if (e.name.empty() || e.packages.empty()) continue;
    e.text = std::string(trim_line_feeds(d->first));
    e.label = fmt::format("{}  \u2014  {}", e.name, licence_packages_text(e.packages));
    out.entries.push_back(std::move(e));
  }
  // The linear search keeps names in order of first appearance: MIT, Zlib, MIT gives (MIT, 2),
  // (Zlib, 1).
  for (const LicenceEntry& e : out.entries) {
    auto it = std::find_if(out.counts.begin(), out.counts.end(),
                           [&](const auto& c) { return c.first == e.name; });
    if (it != out.counts.end()) {
      ++it->second;
    } else {
      out.counts.emplace_back(e.name, 1);
    }
  }
  return out;
}

std::string licence_packages_text(const std::vector<std::string>& p) {
  if (p.empty()) return {};
  if (p.size() == 1) return p[0];
  if (p.size() == 2) return fmt::format("{}, {}", p[0], p[1]);
  // At least three packages get here, so the remainder is 1 or more: five give "a, b +3 more".
  return fmt::format("{}, {} +{} more", p[0], p[1], p.size() - 2);
}

std::vector<LicenceChip> licence_chips(const LicenceNotices& notices,
                                       const LicencesWindowState& state) {
  std::vector<LicenceChip> out;
  out.push_back({fmt::format("All ({})", notices.entries.size()), std::nullopt, !state.filter});
  for (const auto& [name, count] : notices.counts)
    out.push_back({fmt::format("{} ({})", name, count), name, state.filter == name});
  return out;
}

void choose_licence_chip(LicencesWindowState& state, const LicenceChip& chip) {
  state.filter = chip.filter;
  state.opened_entry.reset();
}

void click_licence_entry(LicencesWindowState& state, std::size_t index) {
  // An empty optional equals no index, so a click with nothing opened goes on to open the row.
  if (state.opened_entry == index) {
    state.opened_entry.reset();
  } else {
    state.opened_entry = index;
  }
}

std::vector<std::size_t> visible_licence_entries(const LicenceNotices& notices,
                                                 const LicencesWindowState& state) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < notices.entries.size(); ++i)
    if (!state.filter || notices.entries[i].name == *state.filter) out.push_back(i);
  return out;
}

namespace {

// UTF-8 bytes of the form 10xxxxxx belong to the character before them; skipping them keeps a cut
// from splitting a character.
bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Emits pieces until the rest fits. With 5 columns "aaa bbb cc" becomes "aaa", "bbb", "cc"; with
// 3, the unbroken "abcdefg" becomes "abc", "def", "g". The space at a break is dropped.
void append_wrapped_line(std::string& out, std::string_view line, std::size_t columns) {
  while (true) {
    // Walk the first `columns` characters, remembering the last space.
    std::size_t chars = 0, at = 0, last_space = std::string_view::npos;
    while (at < line.size() && chars < columns) {
      if (line[at] == ' ') last_space = at;
      ++at;
      while (at < line.size() && is_continuation_byte(line[at]))
        ++at;
      ++chars;
    }
    if (at >= line.size()) {
      out += line;
      return;
    }
    if (line[at] == ' ') last_space = at;  // breaking right at the limit
    // A space at index 0 is no break point: cutting there would put out an empty line.
    const bool at_space = last_space != std::string_view::npos && last_space > 0;
    const std::size_t cut = at_space ? last_space : at;
    out += line.substr(0, cut);
    out += '\n';
    line.remove_prefix(at_space ? cut + 1 : cut);
  }
}

}  // namespace

std::string wrap_licence_text(std::string_view text, std::size_t columns) {
  // With zero columns a non-empty line would never get shorter and the wrapping loop would not
  // end.
  columns = std::max<std::size_t>(columns, 1);
  std::string out;
  out.reserve(text.size() + text.size() / 64);
  while (true) {
    const std::size_t nl = text.find('\n');
    append_wrapped_line(out, text.substr(0, nl), columns);
    // The last piece gets no line feed of its own, so a text ending in one keeps exactly that one.
    if (nl == std::string_view::npos) return out;
    out += '\n';
    text.remove_prefix(nl + 1);
  }
}

}  // namespace velmora::ui
