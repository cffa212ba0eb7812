#pragma once
// The UTF-8 check behind check_utf8 (core/unicode.hpp), both of its paths:
// AVX2 where the processor has it, else SSE2 and bytewise. Internal to
// src/core; tests compare the paths.

#include <string_view>

#include "core/unicode.hpp"

namespace velmora::detail {

Utf8Check check_utf8_scalar(std::string_view bytes);

// True when check_utf8_avx2 may run here.
bool utf8_check_has_avx2();

// Answers as check_utf8_scalar; only where utf8_check_has_avx2().
Utf8Check check_utf8_avx2(std::string_view bytes);

}  // namespace velmora::detail
