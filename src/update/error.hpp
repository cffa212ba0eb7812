#pragma once
// How one update check can fail. The text is never shown or logged: a failed
// check only turns the status into Failed; tests look at it.

#include <cstdint>
#include <string>

#include <tl/expected.hpp>

namespace velmora::update {

struct UpdateError {
  enum class Kind : std::uint8_t { Transfer, Signature, Schema, NoTarget, Checksum, Other };
  Kind kind = Kind::Other;
  std::string text;  // Transfer and Other only
};

template <class T>
using UpdateResult = tl::expected<T, UpdateError>;

inline tl::unexpected<UpdateError> update_fail(UpdateError::Kind kind, std::string text = {}) {
  return tl::unexpected<UpdateError>(UpdateError{kind, std::move(text)});
}

}  // namespace velmora::update
