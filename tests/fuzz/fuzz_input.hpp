#pragma once
// Splits a fuzzer's input into the few choices a target makes and the bytes
// it reads. Choices come from the front, so a small mutation of the data
// keeps them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmora::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, or 0 once the input is used up.
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  bool flag() { return (byte() & 1) != 0; }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// A finding that is not a memory error: print it and abort, so libFuzzer
// keeps the input.
[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

#define VELMORA_FUZZ_CHECK(cond)                  \
  do {                                            \
    if (!(cond)) ::velmora::fuzz::finding(#cond); \
  } while (0)

}  // namespace velmora::fuzz
