/*
 * Compiles a query into one variant and tests cell texts against it. A needle that ignores case is
 * folded once when the matcher is built, and the text on each test, both through `lower_into` so
 * that they compare byte for byte. The expression is chosen when the tester is constructed.
 */
#include "search/matcher.hpp"

#include "core/unicode.hpp"
#include "frame/text_match.hpp"
#include "search/fold.hpp"

namespace velmora::search {

SearchMatcher build_search_matcher(std::string_view query, bool case_sensitive, bool regex) {
  if (query.empty()) return matcher::None{};
  if (regex) {
    auto re = frame::compile_regex(query, !case_sensitive);
    if (!re) return matcher::InvalidRegex{};
    return matcher::Regex{std::shared_ptr<const RE2>(std::move(*re))};
  }
  matcher::Text t;
  t.case_sensitive = case_sensitive;
  if (case_sensitive) {
    t.needle.assign(query);
  } else {
    lower_into(query, t.needle);
  }
  return t;
}

bool can_match(const SearchMatcher& m) {
  return std::holds_alternative<matcher::Text>(m) || std::holds_alternative<matcher::Regex>(m);
}

CellTester::CellTester(const SearchMatcher& m, bool own_regex_copy) : matcher_(&m) {
  if (const auto* r = std::get_if<matcher::Regex>(&m); r && r->re) {
    if (own_regex_copy) {
      own_re_ = std::make_unique<RE2>(r->re->pattern(), r->re->options());
      re_ = own_re_.get();
    } else {
      re_ = r->re.get();
    }
  }
}

bool CellTester::matches(std::string_view text) {
  if (const auto* t = std::get_if<matcher::Text>(matcher_)) {
    if (t->needle.empty()) return true;  // cannot come from build_search_matcher
    if (t->case_sensitive) return text.find(t->needle) != std::string_view::npos;
    // Folding keeps the length of ASCII text, so a shorter one cannot match. Other text may grow:
    // Ⱥ takes two bytes, ⱥ three.
    if (text.size() < t->needle.size() && is_ascii(text)) return false;
    lower_into(text, folded_);
    return std::string_view(folded_).find(t->needle) != std::string_view::npos;
  }
  if (re_) return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *re_);
  // None and InvalidRegex end here, having left `re_` null.
  return false;
}

}  // namespace velmora::search
