// The value ranges of a loaded batch come from the bounds the CSV reader
// found while it stored the values: they must be exactly the ranges a scan of
// the values gives (signed zeros, NaN, nulls, extremes, and the values of a
// record cut by the input's end, which the reader stores and then drops).

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "frame/csv_reader.hpp"

namespace velmora::buffer {
namespace {

using frame::DataType;

// The column rebuilt value by value: chunks without reader bounds, whose
// range is therefore a scan.
frame::Column rebuilt(const frame::Column& c) {
  frame::ChunkBuilder b(c.type());
  for (std::size_t i = 0; i < c.size(); ++i) {
    const frame::Value v = c.value(i);
    if (const auto* x = std::get_if<std::int64_t>(&v)) {
      b.push_i64(*x);
    } else if (const auto* d = std::get_if<double>(&v)) {
      b.push_f64(*d);
    } else {
      b.push_null();
    }
  }
  return frame::Column(c.type(), {b.finish()});
}

std::string range_text(const ColumnRange& r) {
  if (!r) return "none";
  return std::to_string(std::bit_cast<std::uint64_t>(r->min)) + "/" +
         std::to_string(std::bit_cast<std::uint64_t>(r->max)) + " (" + std::to_string(r->min) +
         ", " + std::to_string(r->max) + ")";
}

struct Case {
  const char* name;
  std::string csv;  // header i,f
  bool final_input = true;
  bool ignore_errors = false;
};

std::string many_rows(std::size_t rows, std::uint32_t seed, std::string tail) {
  std::mt19937 rng(seed);
  std::string s = "i,f\n";
  for (std::size_t r = 0; r < rows; ++r) {
    const std::int64_t i = static_cast<std::int64_t>(rng() % 2000001) - 1000000;
    // Signed zeros and NaN spread over the pieces.
    const char* special[] = {"0.0", "-0.0", "nan", "", "-0", "0"};
    if (r % 997 == 0) {
      s += std::to_string(i) + "," + special[(r / 997) % 6] + "\n";
    } else if (r % 1009 == 0) {
      s += "," + std::to_string(i) + ".25\n";
    } else {
      s += std::to_string(i) + "," + std::to_string(i % 1000) + "." + std::to_string(r % 10) + "\n";
    }
  }
  return s + tail;
}

TEST(LoadRanges, ReaderBoundsGiveTheRangesOfAScan) {
  const std::vector<Case> cases = {
      {"extremes and nulls",
       "i,f\n5,1.5\n,\n-9223372036854775808,-1e308\n9223372036854775807,1e308\n0,0\n"},
      {"all null", "i,f\n,\n,\n"},
      {"zero then minus zero", "i,f\n0,0.0\n-0,-0.0\n"},
      {"minus zero then zero", "i,f\n-0,-0.0\n0,0.0\n"},
      {"minus zero only", "i,f\n1,-0.0\n"},
      {"nan first", "i,f\n1,nan\n2,3.5\n3,-inf\n"},
      {"all nan", "i,f\n1,nan\n2,NaN\n"},
      {"infinities", "i,f\n1,inf\n2,-inf\n"},
      {"narrow ints", "i,f\n-2147483648,1\n2147483647,2\n"},
      {"just past narrow", "i,f\n-2147483649,1\n2147483647,2\n"},
      {"positive only", "i,f\n7,0.5\n9,0.25\n"},
      // The last record is cut: its values are stored, then dropped.
      {"cut record holds the bounds", "i,f\n1,2.5\n3,4.5\n-999999,-1e300", false},
      {"cut record after nulls", "i,f\n,\n4,\n99999999999,9e99", false},
      {"unfit values become null", "i,f\n5,1.5\nabc,x\n-7,-2.5\n", true, true},
      {"many rows", many_rows(120000, 1, "")},
      {"many rows, cut", many_rows(120000, 2, "-99999999999,-9e99"), false},
      {"many rows, zero last", many_rows(50000, 3, "0,-0.0\n")},
  };
  for (const Case& c : cases) {
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      frame::CsvOptions o;
      o.schema = frame::Schema{{"i", DataType::Int64}, {"f", DataType::Float64}};
      o.final_input = c.final_input;
      o.ignore_errors = c.ignore_errors;
      o.threads = threads;
      auto read = frame::read_csv(c.csv, o);
      ASSERT_TRUE(read) << read.error().message;
      const frame::Table& t = read->table;
      ASSERT_EQ(t.width(), 2u);
      std::vector<frame::Column> scanned;
      for (const frame::Column& col : t.columns()) {
        for (const auto& chunk : col.chunks())
          EXPECT_TRUE(chunk->value_bounds.has_value());  // else the scan ran: nothing checked
        scanned.push_back(rebuilt(col));
      }
      const std::vector<ColumnRange> got = batch_min_max(t.columns());
      const std::vector<ColumnRange> want = batch_min_max(scanned);
      for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(range_text(got[i]), range_text(want[i])) << "column " << i;
    }
  }
}

}  // namespace
}  // namespace velmora::buffer
