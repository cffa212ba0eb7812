/*
 * Evaluates text predicates into a byte mask with one entry per row. Both entry points check the
 * column type first, then fill a mask of the column's size. Literal comparisons go through
 * text_mask with a small test per operator, while the regex search adds a matcher for each thread.
 */
#include "frame/text_match.hpp"

#include <fmt/format.h>
#include <tbb/enumerable_thread_specific.h>

#include "frame/kernel_util.hpp"

namespace velmora::frame {

namespace {

// A Null column passes, since it has no cell to test and its mask is simply all null.
Result<void> check_text(const Column& col) {
  if (col.type() == DataType::Utf8 || col.type() == DataType::Null) return {};
  return fail(ErrorKind::InvalidArgument,
              fmt::format("text predicate on a {} column", dtype_name(col.type())));
}

template <class Test>
NullableMask text_mask(const Column& col, Test test) {
  NullableMask m(col.size());
  detail::fill_mask_bytes(col, m.data(), kMaskNull,
                          [&](const Chunk& c, std::size_t i) { return test(c.text(i)); });
  return m;
}

}  // namespace

Result<NullableMask> text_compare(const Column& col, TextOp op, std::string_view literal) {
  if (auto ok = check_text(col); !ok) return fail(ok.error());
  // The operator is chosen once, outside the loop over cells, so each case gets its own instance
  // of text_mask. The lambdas hold only a view of the literal, which must stay alive until the
  // call returns.
  switch (op) {
    case TextOp::Eq:
      return text_mask(col, [literal](std::string_view s) { return s == literal; });
    case TextOp::NotEq:
      return text_mask(col, [literal](std::string_view s) { return s != literal; });
    case TextOp::StartsWith:
      return text_mask(col, [literal](std::string_view s) { return s.starts_with(literal); });
    case TextOp::EndsWith:
      return text_mask(col, [literal](std::string_view s) { return s.ends_with(literal); });
  }
  return fail(ErrorKind::InvalidArgument, "unknown text comparison");
}

Result<std::unique_ptr<RE2>> compile_regex(std::string_view pattern, bool case_insensitive) {
  RE2::Options opts;
  opts.set_encoding(RE2::Options::EncodingUTF8);
  opts.set_case_sensitive(!case_insensitive);
  // The reason for a bad pattern reaches the caller through re->error() below, so RE2 need not log
  // it too.
  opts.set_log_errors(false);
  auto re = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()), opts);
  if (!re->ok()) {
    return fail(ErrorKind::InvalidArgument,
                fmt::format("invalid regular expression: {}", re->error()));
  }
  return re;
}

Result<NullableMask> regex_contains(const Column& col, const RE2& re) {
  if (auto ok = check_text(col); !ok) return fail(ok.error());
  // Each worker thread matches with its own copy: threads sharing one RE2
  // contend on its lock for every cell and run slower than one thread.
  tbb::enumerable_thread_specific<std::unique_ptr<RE2>> copies(
      [&re] { return std::make_unique<RE2>(re.pattern(), re.options()); });
  NullableMask m(col.size());
  detail::fill_mask_bytes_per_block(col, m.data(), kMaskNull, [&copies] {
    // The thread's copy is looked up here, once for each test the factory makes, and not for every
    // cell. The pointer stays valid because `copies` outlives the fill.
    const RE2* mine = copies.local().get();
    return [mine](const Chunk& c, std::size_t i) {
      std::string_view s = c.text(i);
      return RE2::PartialMatch(re2::StringPiece(s.data(), s.size()), *mine);
    };
  });
  return m;
}

}  // namespace velmora::frame
