// Reads and applies the stage of the updates directory given as argv[1] in a
// program built without the update module in reach (no run path to it, none
// beside it), the way an install that lost its module runs. Prints what it
// got: "record" or "none", then the apply outcome.
#include <cstdio>

#include "update/apply.hpp"
#include "update/staging.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path updates = argv[1];
  std::printf("%s\n", velmora::update::read_staged_update(updates) ? "record" : "none");
  auto applied = velmora::update::apply_staged_update(
      {.data_dir = updates.parent_path(), .args = std::vector<std::string>{}});
  std::printf("%s\n", !applied ? "failed" : *applied ? "applied" : "nothing");
  return 0;
}
