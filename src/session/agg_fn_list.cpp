/*
 * Converts lists of aggregate functions to and from RON through one shared table of names, so that
 * writing and reading agree on the spelling.
 */
#include "session/agg_fn_list.hpp"

namespace velmora::session {

const std::array<std::string_view, agg::kAggFnCount>& agg_fn_names() {
  // Built once, on first use. The order of kAllAggFns fixes the order of the names, so it must
  // stay the enum's code order.
  static const auto names = [] {
    std::array<std::string_view, agg::kAggFnCount> a{};
    for (std::size_t i = 0; i < a.size(); ++i)
      a[i] = agg::agg_fn_name(agg::kAllAggFns[i]);
    return a;
  }();
  return names;
}

const std::array<std::string_view, 5>& agg_group_names() {
  static const auto names = [] {
    std::array<std::string_view, 5> a{};
    for (std::size_t i = 0; i < a.size(); ++i)
      a[i] = agg::agg_group_name(agg::kAllAggGroups[i]);
    return a;
  }();
  return names;
}

ron::Value write_agg_fn_list(const std::vector<agg::AggFn>& fns) {
  return ron::list_from(fns, [](agg::AggFn f) { return ron::enum_ident(f, agg_fn_names()); });
}

Result<std::vector<agg::AggFn>> read_agg_fn_list(const ron::In& in) {
  return ron::list_of(ron::enum_of<agg::AggFn>(agg_fn_names()))(in);
}

}  // namespace velmora::session
