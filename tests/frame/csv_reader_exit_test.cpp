// Reading while the process exits: a load worker the exit does not wait for
// may still parse while static objects are destroyed, and must find every
// shared pool of the reader alive.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "frame/csv_reader.hpp"

namespace velmora::frame {
namespace {

std::string some_rows() {
  std::string text = "id,name,price\n";
  for (int i = 0; i < 20000; ++i)
    text +=
        std::to_string(i) + ",\"name, " + std::to_string(i) + "\"," + std::to_string(i) + ".5\n";
  return text;
}

void read_or_fail() {
  static const std::string* text = new std::string(some_rows());  // outlives the exit
  Result<CsvResult> r = read_csv(*text, {});
  if (!r || r->table.height() != 20000) std::_Exit(3);
}

TEST(CsvReaderAtExit, AReadAfterStaticDestructionBeganStillWorks) {
  // A fresh process: handlers registered before the reader's first use run
  // after the destructors of the statics that use creates.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(read_or_fail);
        read_or_fail();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmora::frame
