#pragma once
// The RON forms of the records nested in a saved tab, one pair per record:
// `*_value` builds the value in field declaration order (written without
// record names), `read_*` reads it with any field order, an optional record
// name that must be the record's own, unknown fields skipped, a known field
// twice rejected and every required field checked. Internal to the session
// text; the session_text functions are the public entry points.

#include "core/result.hpp"
#include "ron/typed.hpp"
#include "ron/value.hpp"
#include "session/session.hpp"

namespace velmora::session::codec {

// A text that a file gave (a column name, a cell value, a query typed from
// one): a RON string when it is valid UTF-8, otherwise a byte string, as RON
// strings cannot hold other bytes. `read_text_value` takes either back, so such a
// text no longer costs its tab its place in the session.
ron::Value text_value(const std::string& text);
Result<std::string> read_text_value(const ron::In& in);

ron::Value col_ref_value(const ColRef& c);
Result<ColRef> read_col_ref(const ron::In& in);

ron::Value sort_value(const SessionSort& s);
Result<SessionSort> read_sort(const ron::In& in);
ron::Value filter_value(const SessionFilter& f);
Result<SessionFilter> read_filter(const ron::In& in);
ron::Value group_value(const SessionGroup& g);
Result<SessionGroup> read_group(const ron::In& in);
ron::Value wrap_value(const SessionWrap& w);
Result<SessionWrap> read_wrap(const ron::In& in);

ron::Value heat_value(const SessionHeat& h);
Result<SessionHeat> read_heat(const ron::In& in);
ron::Value col_width_value(const SessionColWidth& w);
Result<SessionColWidth> read_col_width(const ron::In& in);

ron::Value col_agg_group_value(const SessionColAggGroup& g);
Result<SessionColAggGroup> read_col_agg_group(const ron::In& in);
ron::Value col_type_value(const SessionColType& t);
Result<SessionColType> read_col_type(const ron::In& in);

ron::Value search_value(const SessionSearch& s);
Result<SessionSearch> read_search(const ron::In& in);

}  // namespace velmora::session::codec
