#pragma once
// One update check: fetch and verify the signed manifest, decide whether its
// release is newer and has a build for this platform, then reuse a matching
// stage or download, verify and stage the build. Runs on the update-check
// thread only; nothing downloaded is trusted before its check has passed.

#include <optional>
#include <string>

#include "core/repaint.hpp"
#include "update/config.hpp"
#include "update/error.hpp"
#include "update/semver.hpp"
#include "update/status.hpp"

namespace velmora::update {

// A version text: a newer build is staged. None: up to date.
UpdateResult<std::optional<std::string>> check_for_update(const SemVer& running,
                                                          UpdateShared& shared,
                                                          const RepaintHandle& repaint,
                                                          const UpdateConfig& config);

}  // namespace velmora::update
