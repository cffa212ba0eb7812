/*
 * Loads the update module, checks its version and keeps either its function table or an error
 * text. Both accessors go through one call_once, so whichever runs first does the loading. The
 * outcome, a failure included, then holds for the rest of the process.
 */
#include "update/net_api.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

namespace velmora::update {
namespace {

struct Loaded {
  const NetApi* api = nullptr;
  std::string error;
};

void* open_module() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path() / kNetModuleName;
    if (::access(beside.c_str(), F_OK) == 0)
      if (void* h = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  }
  // Also reached when the copy beside the executable exists but fails to load.
  return ::dlopen(kNetModuleName, RTLD_NOW | RTLD_LOCAL);
}

const Loaded& loaded() {
  static Loaded state;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = open_module();
    if (!handle) {
      const char* why = ::dlerror();
      state.error = why ? why : "cannot load the update module";
      return;
    }
    using Entry = const NetApi* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, kNetApiSymbol));
    const NetApi* api = entry ? entry() : nullptr;
    // version is the first member, so it can be read before the rest of the layout is relied on.
    if (!api || api->version != kNetApiVersion) {
      state.error = "the update module is missing or of another version";
      return;  // the handle stays open: unloading is never worth the risk
    }
    state.api = api;
  });
  return state;
}

}  // namespace

const NetApi* net_api() {
  return loaded().api;
}

std::string net_api_error() {
  return loaded().error;
}

}  // namespace velmora::update
