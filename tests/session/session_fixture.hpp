/*
 * Builds column references and one richly filled SessionTab, with ref() giving the short form for
 * each column the tab names. The tab is returned by value, so a test may change its own copy
 * freely. kFullText in the session text test spells out the same tab, so a value changed here must
 * be changed there too.
 */
#pragma once
// A saved tab that holds every record and variant once, shared by the text
// and file tests.

#include "session/session.hpp"

namespace velmora::session::testing {

inline ColRef ref(std::string name, std::uint64_t ordinal = 0) {
  return ColRef{std::move(name), ordinal};
}

inline SessionTab full_tab() {
  SessionTab t;
  t.path = "/data/sales \"q1\".csv";
  t.sorts = {{ref("Price"), SessionSortDir::Desc, true},
             {ref("id", 1), SessionSortDir::Asc, false}};
  // Each operand kind appears once: a range, a string with a tab and a quote, a number beyond
  // 64-bit integers, and the empty alternative.
  t.filters = {
      {ref("Price"), SessionFilterOp::Between, {SessionRange{10.0, 20.5}}, true},
      {ref("Name"), SessionFilterOp::Contains, {std::string("a\tb'")}, false},
      {ref("Qty"), SessionFilterOp::Gt, {1e20}, true},
      {ref("Note"), SessionFilterOp::IsNull, {std::monostate{}}, true},
  };
  t.group_by = {{ref("Region"), true}};
  t.collapsed = {{"East"}, {"East", "x"}};
  SessionHeat h;
  h.col = ref("Price");
  h.mode = SessionHeatMode::Linear;
  h.color = SessionHeatColor::Viridis;
  // max and mid stay unset, so the text shows None for both.
  h.min = 0.0;
  h.custom_min = {33, 102, 172};
  h.custom_mid = {247, 247, 247};
  h.custom_max = {178, 24, 43};
  h.rows = std::pair<std::uint64_t, std::uint64_t>{0, 49};
  t.heat = {h};
  t.hidden_cols = {ref("id")};
  t.col_order = {ref("id"), ref("Price")};
  t.wrap_cols = {{ref("Note"), true}};
  t.col_widths = {{ref("Price"), 14.5f, SessionWidthSource::Fit, 23},
                  {ref("Note"), 12.0f, SessionWidthSource::Manual, 0}};
  // The largest value the reader takes; 256 is rejected.
  t.row_lines = 255;
  t.uniform_height = true;
  t.viewport_top_row = 1234;
  t.search.open = true;
  t.search.mode = SessionSearchMode::Goto;
  t.search.query = "a\\b";
  t.search.regex = true;
  t.search.scope = {ref("Name")};
  t.search.goto_input = "12";
  t.size = 512;
  t.mtime = std::nullopt;
  t.col_agg_group = {
      {ref("Amount"), {std::vector<agg::AggFn>{agg::AggFn::Sum, agg::AggFn::Median}}},
      {ref("Price"), {agg::AggGroup::DataQuality}}};
  t.col_type = {{ref("Price"), SessionNumInterp{44, 46}}, {ref("Code"), SessionColTypeText{}}};
  return t;
}

}  // namespace velmora::session::testing
