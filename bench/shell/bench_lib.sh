# Shared steps of the program benchmarks; sourced, never run.
#
# bench_tmp: a temporary folder in $tmp, removed on exit together with the
# program whose id the script keeps in $pid.
bench_tmp() {
  tmp=$(mktemp -d)
  pid=
  trap bench_cleanup EXIT
}
bench_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}

# bench_find_window TRIES: the visible window of $pid in $wid, looked for
# every 0.1 s at most TRIES times; empty when none came.
bench_find_window() {
  wid=
  for _ in $(seq 1 "$1"); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
  done
}

# bench_wait_loaded TRACE QUIET_S TRIES POLL_S: waits until the last frame of
# TRACE says the load is done and no line follows for QUIET_S seconds (the
# view is typed, sorted and grouped), polling every POLL_S at most TRIES times.
bench_wait_loaded() {
  local n
  for _ in $(seq 1 "$3"); do
    if grep '^velmora-trace ' "$1" | tail -n1 | grep -q 'load=done'; then
      n=$(wc -l <"$1")
      sleep "$2"
      [ "$(wc -l <"$1")" = "$n" ] && return 0
    fi
    sleep "$4"
  done
}

# bench_write_session DATA FILE SORTS GROUP_BY: a session in DATA (the
# XDG_DATA_HOME) whose only tab is FILE with the given sort keys and group-by
# levels (RON list items), and nothing else set.
bench_write_session() {
  mkdir -p "$1/velmora/session"
  cat >"$1/velmora/session/1.ron" <<RON
(version: 7, tabs: [(path: "$2",
  sorts: [$3], filters: [], group_by: [$4],
  collapsed: [], heat: [], hidden_cols: [], col_order: [], wrap_cols: [], col_widths: [],
  row_lines: 0, uniform_height: false, viewport_top_row: 0,
  search: (open: false, mode: Find, query: "", case_sensitive: false, regex: false,
           by_row: false, scope: [], goto_input: ""),
  size: None, mtime: None, col_agg_group: [], col_type: [])], active: 0)
RON
}
