/*
 * Splits paths into component offsets over the original text, then either rejoins them into a key
 * or cuts the text before the last one. Symlinks and ".." are not resolved, so two routes to one
 * directory can have different keys.
 */
#include "watch/path_key.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace velmora::watch {
namespace {

struct Component {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Components in the sense of path_key; offsets into `s`. The root is not listed.
std::vector<Component> components(std::string_view s) {
  const bool absolute = !s.empty() && s.front() == '/';
  std::vector<Component> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == '/')
      ++i;
    const std::size_t begin = i;
    while (i < s.size() && s[i] != '/')
      ++i;
    if (begin == i) break;
    const std::string_view part = s.substr(begin, i - begin);
    // Only a "." at the very start of a relative path survives: "./a" keeps it, while "/./a"
    // becomes "/a" and "a/./b/" becomes "a/b".
    const bool leading = out.empty() && !absolute && begin == 0;
    if (part == "." && !leading) continue;
    out.push_back({begin, i});
  }
  return out;
}

}  // namespace

std::string path_key(const std::filesystem::path& p) {
  const std::string_view path = p.native();
  std::string key;
  key.reserve(path.size());
  if (!path.empty() && path.front() == '/') key.push_back('/');
  bool first = true;
  for (const Component& c : components(path)) {
    if (!first) key.push_back('/');
    key.append(path.substr(c.begin, c.end - c.begin));
    first = false;
  }
  return key;
}

std::optional<std::filesystem::path> parent_dir(const std::filesystem::path& path) {
  const std::string_view s = path.native();
  const std::vector<Component> parts = components(s);
  if (parts.empty()) return std::nullopt;
  std::string_view p = s.substr(0, parts.back().begin);
  // Separators and "." components can alternate, so stripping repeats until neither is left. For
  // "a/./b" the text goes from "a/./" through "a/." and "a/" to "a". For "/b" it stops at "/", so
  // the root is never stripped to nothing.
  for (;;) {
    while (p.size() > 1 && p.back() == '/')
      p.remove_suffix(1);
    if (p == "/") break;
    // A trailing "." component; a lone "." starting a relative path stays.
    if (p.size() >= 2 && p.back() == '.' && p[p.size() - 2] == '/') {
      p.remove_suffix(1);
      continue;
    }
    break;
  }
  return std::filesystem::path(std::string(p));
}

}  // namespace velmora::watch
