#pragma once
// Error values and the Result type. Failures travel as values: no exception
// crosses a thread boundary, and a cancelled operation is a value too.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace velmora {

enum class ErrorKind : std::uint8_t {
  Io,               // reading or writing a file failed; never recoverable by retrying the parse
  Compute,          // general computation error: bad content, limits, unparseable values
  SchemaMismatch,   // tables or columns that cannot be stacked or matched
  InvalidArgument,  // a caller passed something the operation cannot take
  Internal,         // a broken invariant reported instead of crashing
};

// Structured detail of a CSV parse failure, so callers branch on fields
// rather than on the wording of the message.
struct ParseFault {
  enum class Kind : std::uint8_t { TooManyFields, InvalidUtf8, UnfitValue };
  Kind kind = Kind::UnfitValue;
  std::string value;                        // the offending field text (UnfitValue)
  std::optional<std::size_t> column_index;  // 0-based column of the field
  std::string column_name;
  std::optional<std::uint64_t> row;  // 0-based data row within the parsed input
};

struct Error {
  ErrorKind kind = ErrorKind::Compute;
  std::string message;  // the display text shown to the user
  std::optional<ParseFault> parse;

  Error() = default;
  Error(ErrorKind k, std::string msg) : kind(k), message(std::move(msg)) {}
  Error(ErrorKind k, std::string msg, ParseFault fault)
      : kind(k), message(std::move(msg)), parse(std::move(fault)) {}
};

template <class T>
using Result = tl::expected<T, Error>;

inline tl::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return tl::unexpected<Error>(Error(kind, std::move(message)));
}
inline tl::unexpected<Error> fail(Error error) {
  return tl::unexpected<Error>(std::move(error));
}

}  // namespace velmora
