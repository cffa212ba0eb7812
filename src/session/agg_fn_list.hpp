#pragma once
// The stored form of a list of aggregate functions: a RON list of bare
// variant names ("[Sum, Median]"). The session's custom aggregate choices and
// the preferences' recent sets both use it.

#include <array>
#include <string_view>
#include <vector>

#include "agg/agg_fn.hpp"
#include "agg/agg_group.hpp"
#include "core/result.hpp"
#include "ron/typed.hpp"
#include "ron/value.hpp"

namespace velmora::session {

ron::Value write_agg_fn_list(const std::vector<agg::AggFn>& fns);

// A list (possibly empty, repeats kept) of exact variant names; a quoted
// string, a number or an unknown name is an error.
Result<std::vector<agg::AggFn>> read_agg_fn_list(const ron::In& in);

// The unit variant names of the enums, in code order.
const std::array<std::string_view, agg::kAggFnCount>& agg_fn_names();
const std::array<std::string_view, 5>& agg_group_names();

}  // namespace velmora::session
