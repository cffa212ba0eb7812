// The CSV reader under random options. The same input read with one thread
// and with four must give the same table cell by cell, or the same error.

#include <cstdint>
#include <string>

#include "frame/csv_reader.hpp"
#include "frame/value.hpp"
#include "fuzz_input.hpp"

using namespace velmora;

namespace {

bool same_table(const frame::Table& a, const frame::Table& b) {
  if (a.names() != b.names() || a.height() != b.height() || a.width() != b.width()) return false;
  for (std::size_t c = 0; c < a.width(); ++c) {
    if (a.column(c).type() != b.column(c).type()) return false;
    for (std::size_t r = 0; r < a.height(); ++r) {
      if (a.column(c).is_null(r) != b.column(c).is_null(r)) return false;
      if (frame::display_text(a.column(c).value(r)) != frame::display_text(b.column(c).value(r)))
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  static constexpr char kDelimiters[] = {',', ';', '\t', '|', ' ', '"', '\n', 'a'};
  frame::CsvOptions o;
  const std::uint8_t choice = in.byte();
  o.delimiter = kDelimiters[choice & 7];
  o.has_header = (choice & 8) != 0;
  o.all_text = (choice & 16) != 0;
  o.ignore_errors = (choice & 32) != 0;
  o.truncate_long_lines = (choice & 64) != 0;
  o.final_input = (choice & 128) != 0;
  // Bit 2 of the second byte picks a delimiter that is no usual one: NUL,
  // CR, bytes above 0x7F, a digit.
  static constexpr char kRareDelimiters[] = {'\0', '\r', '\x80', '\xff', '\x01', '=', '\\', '0'};
  const std::uint8_t more = in.byte();
  o.infer_rows = more % 4;
  if (more & 4) o.delimiter = kRareDelimiters[(more >> 3) & 7];
  o.first_row = in.byte();
  const std::string_view text = in.rest();

  o.threads = 1;
  auto one = frame::read_csv(text, o);
  o.threads = 4;
  auto four = frame::read_csv(text, o);
  VELMORA_FUZZ_CHECK(one.has_value() == four.has_value());
  if (!one) {
    VELMORA_FUZZ_CHECK(one.error().message == four.error().message);
    return 0;
  }
  VELMORA_FUZZ_CHECK(one->consumed == four->consumed);
  VELMORA_FUZZ_CHECK(one->consumed <= text.size());
  VELMORA_FUZZ_CHECK(same_table(one->table, four->table));
  return 0;
}
