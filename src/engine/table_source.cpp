/*
 * Turns a file's encoding into display text: fixed labels for the four UTF kinds, the stored name
 * for a detected one.
 */
#include "engine/table_source.hpp"

namespace velmora::engine {

std::string SourceEncoding::label() const {
  switch (kind) {
    case Kind::Utf8:
      return "UTF-8";
    case Kind::Utf8Bom:
      return "UTF-8 BOM";
    case Kind::Utf16Le:
      return "UTF-16 LE";
    case Kind::Utf16Be:
      return "UTF-16 BE";
    case Kind::Detected:
      return detected;
  }
  return detected;
}

}  // namespace velmora::engine
