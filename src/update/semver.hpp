#pragma once
// Strict semantic versions (major.minor.patch[-pre][+build]) and their order.
// Build metadata takes part in the order after everything else, so a release
// that differs only in build metadata can still count as newer.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::update {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // dot-separated identifiers; empty = a release
  std::vector<std::string> build;  // dot-separated identifiers; empty = none

  // Canonical text: the parts written back.
  std::string to_string() const;

  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

// None for anything outside the strict grammar ("1.2", "v1.2.3", leading zeros, spaces).
std::optional<SemVer> parse_semver(std::string_view text);

// The version this build reports as running.
inline constexpr std::string_view kRunningVersion = "0.3.1-beta.0";

}  // namespace velmora::update
