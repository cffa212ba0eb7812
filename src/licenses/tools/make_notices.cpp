// Build-time helper: writes the built-in third-party notices from the
// copyright files of the installed packages.
//
//   make_notices PREAMBLE MANIFEST COMMON_LICENCES OUTPUT
//
// MANIFEST has one line per package: "label<TAB>copyright file<TAB>licence",
// where an empty licence is read from the file's machine-readable header
// (the licence of the "Files: *" paragraph, else the first "License:" field).
// Packages whose copyright file and licence are the same share one block.
// Debian's copyright files often only point to a licence's text under
// /usr/share/common-licenses: every licence pointed to gets one block of its
// own with its full text, read from COMMON_LICENCES, listing the packages
// that point to it. OUTPUT is the preamble followed by marker blocks; a
// package or a named licence whose file is missing stops the build, so no
// notice is silently left out.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string trim(std::string s) {
  const char* ws = " \t\r\n";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The value of a "Field: value" line, or "" when the line is another field.
std::string field_value(const std::string& line, const std::string& field) {
  const std::string prefix = field + ":";
  if (line.compare(0, prefix.size(), prefix) != 0) return {};
  return trim(line.substr(prefix.size()));
}

std::string licence_of(const std::string& copyright) {
  std::string first;
  bool in_catch_all = false;
  for (const std::string& line : split_lines(copyright)) {
    if (trim(line).empty()) {
      in_catch_all = false;
      continue;
    }
    if (line.rfind("Files:", 0) == 0) in_catch_all = field_value(line, "Files") == "*";
    const std::string licence = field_value(line, "License");
    if (licence.empty()) continue;
    if (in_catch_all) return licence;
    if (first.empty()) first = licence;
  }
  return first.empty() ? "Other" : first;
}

// Debian's copyright files name some licences more than one way ("Apache-2"
// and "Apache-2.0"; "Expat", which is the MIT licence, and "MIT"). The
// window gives each name its own filter chip, so the notices write every
// spelling as its SPDX name, whole words only, also inside compound names
// ("Expat or Apache-2").
std::string spdx_name(const std::string& name) {
  static const std::pair<std::string_view, std::string_view> kAliases[] = {
      {"Apache-2", "Apache-2.0"},
      {"Expat", "MIT"},
  };
  std::string out;
  std::size_t at = 0;
  while (at < name.size()) {
    const std::size_t end = std::min(name.find_first_of(" ,()", at), name.size());
    std::string_view word = std::string_view(name).substr(at, end - at);
    for (const auto& [alias, spdx] : kAliases)
      if (word == alias) word = spdx;
    out += word;
    if (end < name.size()) out += name[end];
    at = end + 1;
  }
  return out;
}

// Marker text inside a copyright file would end its block early.
std::string defuse_markers(std::string text) {
  for (const char* marker : {"===LICENCE===", "===PACKAGES===", "===TEXT===", "===END==="}) {
    const std::string m = marker;
    std::string safe = m;
    safe.insert(3, " ");
    for (std::size_t at = text.find(m); at != std::string::npos; at = text.find(m, at))
      text.replace(at, m.size(), safe);
  }
  return text;
}

struct Block {
  std::string licence;
  std::string text;
  std::vector<std::string> packages;
};

// The licence files under /usr/share/common-licenses that `text` points to,
// as named there (a sentence's closing full stop or quote is not part of
// the name).
std::vector<std::string> common_licences_named(const std::string& text) {
  static const std::string kDir = "/usr/share/common-licenses/";
  std::vector<std::string> names;
  for (std::size_t at = text.find(kDir); at != std::string::npos; at = text.find(kDir, at)) {
    at += kDir.size();
    std::size_t end = at;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                 std::string_view(".+-_").find(text[end]) != std::string::npos))
      ++end;
    std::string name = text.substr(at, end - at);
    while (!name.empty() && name.back() == '.')
      name.pop_back();
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  return names;
}

// One block per licence file the blocks point to, after them, in the order
// first pointed to. Names that are links to another file ("GPL" to "GPL-3")
// are that file's block. False when a named file is missing.
bool add_common_licence_blocks(std::vector<Block>& blocks, const std::filesystem::path& dir) {
  struct Named {
    std::filesystem::path file;
    Block block;
  };
  std::vector<Named> named;
  for (const Block& b : blocks) {
    for (const std::string& name : common_licences_named(b.text)) {
      std::error_code ec;
      const std::filesystem::path file = std::filesystem::canonical(dir / name, ec);
      if (ec) {
        std::fprintf(stderr, "make_notices: %s names %s, missing from %s\n",
                     b.packages.front().c_str(), name.c_str(), dir.c_str());
        return false;
      }
      auto it =
          std::find_if(named.begin(), named.end(), [&](const Named& n) { return n.file == file; });
      if (it == named.end()) {
        Block full;
        full.licence = file.filename().string();
        if (!read_file(file.string(), full.text)) {
          std::fprintf(stderr, "make_notices: cannot read %s\n", file.c_str());
          return false;
        }
        full.text = defuse_markers(full.text);
        named.push_back({file, std::move(full)});
        it = std::prev(named.end());
      }
      for (const std::string& p : b.packages)
        if (std::find(it->block.packages.begin(), it->block.packages.end(), p) ==
            it->block.packages.end())
          it->block.packages.push_back(p);
    }
  }
  for (Named& n : named)
    blocks.push_back(std::move(n.block));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_notices PREAMBLE MANIFEST COMMON_LICENCES OUTPUT\n");
    return 2;
  }
  std::string preamble, manifest;
  if (!read_file(argv[1], preamble) || !read_file(argv[2], manifest)) {
    std::fprintf(stderr, "make_notices: cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  std::vector<Block> blocks;
  for (const std::string& line : split_lines(manifest)) {
    if (trim(line).empty()) continue;
    const auto t1 = line.find('\t');
    const auto t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) {
      std::fprintf(stderr, "make_notices: bad manifest line: %s\n", line.c_str());
      return 1;
    }
    const std::string label = trim(line.substr(0, t1));
    const std::string path = line.substr(t1 + 1, t2 - t1 - 1);
    std::string licence = trim(line.substr(t2 + 1));
    std::string text;
    if (!read_file(path, text)) {
      std::fprintf(stderr, "make_notices: %s has no licence file %s (run scripts/setup)\n",
                   label.c_str(), path.c_str());
      return 1;
    }
    if (licence.empty()) licence = licence_of(text);
    licence = spdx_name(licence);
    text = defuse_markers(text);
    Block* same = nullptr;
    for (Block& b : blocks)
      if (b.licence == licence && b.text == text) same = &b;
    if (same) {
      same->packages.push_back(label);
    } else {
      blocks.push_back(Block{licence, std::move(text), {label}});
    }
  }

  if (!add_common_licence_blocks(blocks, argv[3])) return 1;

  std::string out = preamble;
  if (!out.empty() && out.back() != '\n') out += '\n';
  for (const Block& b : blocks) {
    out += "\n===LICENCE===\n" + b.licence + "\n===PACKAGES===\n";
    for (const std::string& p : b.packages)
      out += p + "\n";
    out += "===TEXT===\n" + b.text;
    if (out.back() != '\n') out += '\n';
    out += "===END===\n";
  }
  std::FILE* f = std::fopen(argv[4], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_notices: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
