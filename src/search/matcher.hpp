#pragma once
// The compiled search query and the test of one cell text against it.
//
// Regular expressions are RE2 only: matching is linear in the text, so a
// user's pattern can neither hang a worker nor overflow the main thread's
// stack. A compiled expression is shared read-only; threads that match many
// cells make their own copy (see CellTester) to avoid RE2's internal lock.

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <re2/re2.h>

namespace velmora::search {

namespace matcher {
// An empty query: matches nothing.
struct None {
  bool operator==(const None&) const = default;
};
// A literal; `needle` is lower-cased (full Unicode) when not case-sensitive.
struct Text {
  bool case_sensitive = false;
  std::string needle;
  bool operator==(const Text&) const = default;
};
struct Regex {
  std::shared_ptr<const RE2> re;
};
// The pattern did not compile: matches nothing.
struct InvalidRegex {
  bool operator==(const InvalidRegex&) const = default;
};
}  // namespace matcher

using SearchMatcher =
    std::variant<matcher::None, matcher::Text, matcher::Regex, matcher::InvalidRegex>;

SearchMatcher build_search_matcher(std::string_view query, bool case_sensitive, bool regex);

// Text or Regex: a search with this matcher can find something.
bool can_match(const SearchMatcher& m);

// Tests cell texts against one matcher, reusing its scratch space. One per
// thread; the matcher must outlive it. With `own_regex_copy` the tester
// matches with a private copy of the expression (for worker threads).
class CellTester {
 public:
  explicit CellTester(const SearchMatcher& m, bool own_regex_copy = false);

  // Text case-sensitive: byte substring; not case-sensitive: the needle in
  // the lower-cased text; Regex: a match anywhere; None, InvalidRegex: false.
  bool matches(std::string_view text);

 private:
  const SearchMatcher* matcher_;
  const RE2* re_ = nullptr;
  std::unique_ptr<RE2> own_re_;
  std::string folded_;
};

}  // namespace velmora::search
