#pragma once
// The saved session: every file-backed tab of one instance with its whole
// view state, as stored in that instance's slot file. Columns are named by
// name and ordinal (ColRef), never by index, so a saved view finds its
// columns again after the file's column order changed.
//
// The enums mirror their in-memory twins of the view, grid and aggregate
// layers variant for variant and in the same order, so a snapshot copies
// codes unchanged. Plain values; main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "agg/agg_fn.hpp"
#include "agg/agg_group.hpp"

namespace velmora::session {

inline constexpr std::uint32_t kSessionVersion = 7;

struct ColRef {
  std::string name;
  std::uint64_t ordinal = 0;  // same-named columns before it, in file order
  bool operator==(const ColRef&) const = default;
};

enum class SessionSortDir : std::uint8_t { Asc, Desc };

struct SessionSort {
  ColRef col;
  SessionSortDir dir = SessionSortDir::Asc;
  bool enabled = true;
  bool operator==(const SessionSort&) const = default;
};

enum class SessionFilterOp : std::uint8_t {
  Eq,
  NotEq,
  Lt,
  Lte,
  Gt,
  Gte,
  Between,
  Contains,
  NotContains,
  StartsWith,
  EndsWith,
  IsNull,
  IsNotNull,
};

struct SessionRange {
  double first = 0;
  double second = 0;
};

// Variants in order Num, Str, Range, None. Equality is bitwise on the
// numbers so that NaN operands round-trip as equal in tests and -0 differs
// from +0.
struct SessionFilterValue {
  std::variant<double, std::string, SessionRange, std::monostate> v = std::monostate{};
  friend bool operator==(const SessionFilterValue& a, const SessionFilterValue& b);
};

struct SessionFilter {
  ColRef col;
  SessionFilterOp op = SessionFilterOp::Eq;
  SessionFilterValue value;
  bool enabled = true;
  bool operator==(const SessionFilter&) const = default;
};

struct SessionGroup {
  ColRef col;
  bool enabled = true;
  bool operator==(const SessionGroup&) const = default;
};

struct SessionWrap {
  ColRef col;
  bool on = false;
  bool operator==(const SessionWrap&) const = default;
};

enum class SessionHeatMode : std::uint8_t { Linear, Log, Diverging };
enum class SessionHeatColor : std::uint8_t { Accent, Green, Orange, Red, Purple, Viridis, Custom };

using SessionRgb = std::array<std::uint8_t, 3>;

struct SessionHeat {
  ColRef col;
  SessionHeatMode mode = SessionHeatMode::Linear;
  SessionHeatColor color = SessionHeatColor::Accent;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> mid;
  SessionRgb custom_min{};
  SessionRgb custom_mid{};
  SessionRgb custom_max{};
  std::optional<std::pair<std::uint64_t, std::uint64_t>> rows;  // display positions, inclusive
  // Bitwise on the optional floats, like SessionFilterValue.
  friend bool operator==(const SessionHeat& a, const SessionHeat& b);
};

// Manual 0, Fit 1, Minimum 2; the in-memory "automatic" has no saved form.
enum class SessionWidthSource : std::uint8_t { Manual, Fit, Minimum };

struct SessionColWidth {
  ColRef col;
  float ch = 0;
  SessionWidthSource source = SessionWidthSource::Manual;
  std::uint32_t at_stat = 0;  // Fit only; written and read only with Fit
  friend bool operator==(const SessionColWidth& a, const SessionColWidth& b);
};

// Preset(AggGroup) or Custom([AggFn]).
struct SessionAggGroup {
  std::variant<agg::AggGroup, std::vector<agg::AggFn>> v = agg::AggGroup::General;
  bool operator==(const SessionAggGroup&) const = default;
};

struct SessionColAggGroup {
  ColRef col;
  SessionAggGroup group;
  bool operator==(const SessionColAggGroup&) const = default;
};

// `radix` is the decimal separator's byte (not a base); `group` the
// thousands separator's byte when digits are grouped.
struct SessionNumInterp {
  std::uint8_t radix = '.';
  std::optional<std::uint8_t> group;
  bool operator==(const SessionNumInterp&) const = default;
};

struct SessionColTypeText {
  bool operator==(const SessionColTypeText&) const = default;
};

// Number(SessionNumInterp) or Text.
using SessionColTypeOverride = std::variant<SessionNumInterp, SessionColTypeText>;

struct SessionColType {
  ColRef col;
  SessionColTypeOverride kind = SessionColTypeText{};
  bool operator==(const SessionColType&) const = default;
};

enum class SessionSearchMode : std::uint8_t { Find, Goto };

struct SessionSearch {
  bool open = false;
  SessionSearchMode mode = SessionSearchMode::Find;
  std::string query;
  bool case_sensitive = false;
  bool regex = false;
  bool by_row = false;
  std::vector<ColRef> scope;  // empty: every column
  std::string goto_input;
  bool operator==(const SessionSearch&) const = default;
};

struct SessionTab {
  std::string path;  // the OS bytes of the path; only valid UTF-8 can be saved
  std::vector<SessionSort> sorts;
  std::vector<SessionFilter> filters;
  std::vector<SessionGroup> group_by;
  std::vector<std::vector<std::string>> collapsed;
  std::vector<SessionHeat> heat;
  std::vector<ColRef> hidden_cols;
  std::vector<ColRef> col_order;
  std::vector<SessionWrap> wrap_cols;
  std::vector<SessionColWidth> col_widths;
  std::uint8_t row_lines = 0;
  bool uniform_height = false;
  std::uint64_t viewport_top_row = 0;
  SessionSearch search;
  std::optional<std::uint64_t> size;
  std::optional<std::uint64_t> mtime;  // whole seconds since the Unix epoch
  std::vector<SessionColAggGroup> col_agg_group;
  std::vector<SessionColType> col_type;
  bool operator==(const SessionTab&) const = default;
};

struct Session {
  std::uint32_t version = kSessionVersion;
  std::vector<SessionTab> tabs;  // tab-strip order
  std::uint64_t active = 0;      // position in `tabs`; not checked on reading
  bool operator==(const Session&) const = default;
};

}  // namespace velmora::session
