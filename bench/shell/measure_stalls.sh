#!/usr/bin/env bash
# Frame times of the paths where the main thread used to wait on the table's
# size or on another thread, on FILE (the 10 M-row reference file) with the
# frame trace, GL under Xvfb at 1920x1080. Run inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/shell/measure_stalls.sh VELMORA FILE [GEN_CSV]
# Scenarios:
#   grouped    grouped by "id" (one group per row), one group collapsed, scrolled
#   uniform    "comment" wrapped, uniform height on, scrolled
#   choices    "int_val" turned into text, its type choices opened (the Format
#              columns panel), then the panel closed
#   close      a tab closed while it loads, another tab loading beside it
#              (GEN_CSV, default the build's velmora-gen-csv, writes the second file)
#   close_retyped  the same, a column of the second file turning to text as it loads
#   save       the 30 s save while the loaded tab is scrolled
# SCENARIOS (comma-separated names, default all) runs only those, e.g.
#   SCENARIOS=close,save
# CLOSE_AFTER_S delays the close after the first loading frame (default 0,
# close_retyped 1).
# TRACE_DIR, when set, keeps each scenario's whole trace there as NAME.trace.
# For each: frames, median, p99 and maximum update_ms (CPU time of the
# frame's update), and the longest wall-clock gap between two frames (a wait
# shows there, not in CPU time; it also counts idle pauses, so it means
# something only where input or a load drives frames without a break). The
# save line adds the main thread's wall time in the save itself
# (velmora-save ms). The "settled" wait is 1.5 s without a frame, which a
# background job that draws nothing (a 10 M-group grouping) can outlast.
set -euo pipefail
velmora=$1
file=$2
gen_csv=${3:-$(dirname "$velmora")/tests/e2e/velmora-gen-csv}
source "$(dirname "$0")/bench_lib.sh"
bench_tmp
want() { [ -z "${SCENARIOS:-}" ] || [[ ",$SCENARIOS," == *",$1,"* ]]; }
export VELMORA_RENDERER=gl VELMORA_TRACE=1
# No desktop portal: the dialog is not measured here.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus

# A session whose only tab is FILE with the given view fields (RON text).
write_session() {
  local data=$1 group=$2 collapsed=$3 wrap=$4 lines=$5 uniform=$6 types=$7
  mkdir -p "$data/velmora/session"
  cat >"$data/velmora/session/1.ron" <<RON
(version: 7, tabs: [(path: "$file",
  sorts: [], filters: [], group_by: [$group], collapsed: [$collapsed], heat: [],
  hidden_cols: [], col_order: [], wrap_cols: [$wrap], col_widths: [],
  row_lines: $lines, uniform_height: $uniform, viewport_top_row: 0,
  search: (open: false, mode: Find, query: "", case_sensitive: false, regex: false,
           by_row: false, scope: [], goto_input: ""),
  size: None, mtime: None, col_agg_group: [], col_type: [$types])], active: 0)
RON
}

# start TRACE ARGS...: a fresh home, the program started, its window found.
start() {
  local trace=$1
  shift
  export HOME=$tmp/home XDG_DATA_HOME=$tmp/data
  mkdir -p "$HOME"
  "$velmora" "$@" 2>"$trace" &
  pid=$!
  bench_find_window 200
  [ -n "$wid" ] || { echo "no window" >&2; exit 1; }
  xdotool windowsize "$wid" 1920 1080 windowmove "$wid" 0 0
}

# Loaded and settled: the last frame says done, the window said it went
# idle after it, and no frame comes for 1.5 s. (The periodic save adds lines
# of its own, so only the frame and idle lines count.)
wait_done() {
  local trace=$1 n
  for _ in $(seq 1 3000); do
    if grep '^velmora-trace' "$trace" | tail -n1 | grep -q 'load=done' &&
      [ "$(grep -E '^velmora-(trace|idle)' "$trace" | tail -n1)" = velmora-idle ]; then
      n=$(grep -cE '^velmora-(trace|idle)' "$trace"); sleep 1.5
      [ "$(grep -cE '^velmora-(trace|idle)' "$trace")" = "$n" ] && return 0
    fi
    sleep 0.1
  done
  echo "never settled" >&2
  exit 1
}

stop() {
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
}

scroll() {
  xdotool mousemove --window "$wid" 900 500
  for _ in $(seq 1 60); do xdotool click 5; sleep 0.03; done
  for _ in $(seq 1 20); do xdotool key Page_Down; sleep 0.05; done
  for _ in $(seq 1 30); do xdotool click 4; sleep 0.03; done
  sleep 0.5
}

# report NAME TRACE FROM_LINE [EXTRA]: the frame lines after FROM_LINE.
report() {
  local name=$1 trace=$2 from=$3 extra=${4:-}
  [ -n "${TRACE_DIR:-}" ] && cp "$trace" "$TRACE_DIR/$name.trace"
  tail -n +"$((from + 1))" "$trace" | grep '^velmora-trace' | awk -v name="$name" -v extra="$extra" '
    { for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == "update_ms") u = kv[2]; if (kv[1] == "t") t = kv[2] }
      ms[NR] = u + 0; if (NR > 1 && (t - last) * 1000 > gap) gap = (t - last) * 1000; last = t }
    END {
      n = NR; if (n == 0) { printf "%-8s no frames\n", name; exit }
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (ms[j] < ms[i]) { x = ms[i]; ms[i] = ms[j]; ms[j] = x }
      med = (n % 2) ? ms[(n + 1) / 2] : (ms[n / 2] + ms[n / 2 + 1]) / 2
      k = int(0.99 * n + 0.999); if (k < 1) k = 1; if (k > n) k = n
      printf "%-8s frames=%d median_ms=%.3f p99_ms=%.3f max_ms=%.3f max_gap_ms=%.1f%s\n", name, n, med, ms[k], ms[n], gap, extra
    }'
}

# 1. Grouped by id, one group collapsed, scrolled.
if want grouped; then
rm -rf "$tmp/data"
write_session "$tmp/data" '(col: (name: "id", ordinal: 0), enabled: true)' '["5"]' '' 0 false ''
start "$tmp/t1" ; wait_done "$tmp/t1"
n=$(wc -l <"$tmp/t1"); scroll; report grouped "$tmp/t1" "$n"; stop
fi

# 2. Uniform height with wrapped text.
if want uniform; then
rm -rf "$tmp/data"
write_session "$tmp/data" '' '' '(col: (name: "comment", ordinal: 0), on: true)' 3 true ''
start "$tmp/t2" ; wait_done "$tmp/t2"
n=$(wc -l <"$tmp/t2"); scroll; report uniform "$tmp/t2" "$n"; stop
fi

# 3. The type choices of a column turned into text: the Format columns panel,
#    then the badge of "int_val" (the second column) opens its choices.
if want choices; then
rm -rf "$tmp/data"
write_session "$tmp/data" '' '' '' 0 false '(col: (name: "int_val", ordinal: 0), kind: Text)'
start "$tmp/t3" ; wait_done "$tmp/t3"
n=$(wc -l <"$tmp/t3")
xdotool mousemove --window "$wid" "${CONVERT_X:-630}" "${BAR_Y:-51}" click 1; sleep 0.5
xdotool mousemove --window "$wid" "${BADGE_X:-643}" "${BADGE_Y:-129}" click 1
for _ in $(seq 1 30); do xdotool mousemove --window "$wid" 700 $((200 + _ % 5)); sleep 0.05; done
[ -n "${SHOT:-}" ] && import -window root "$SHOT"
xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.5
report choices "$tmp/t3" "$n"; stop
fi

# 4. A tab closed while it loads; a second file loads in the other tab.
#    close_retyped: the same with a text value in the second file's "int_val"
#    after its first 10,000 rows, so that column turns to text while loading
#    and the load worker's width sample of the first rows no longer applies;
#    the close waits 1 s (CLOSE_AFTER_S) so the second file has turned.
close_while_loading() {
  local name=$1 other=$2 delay=$3
  rm -rf "$tmp/data"; mkdir -p "$tmp/data"
  start "$tmp/t4" "$other" "$file"
  for _ in $(seq 1 200); do grep -qE 'rows=[1-9].*load=loading' "$tmp/t4" && break; sleep 0.1; done
  sleep "${CLOSE_AFTER_S:-$delay}"
  n=$(wc -l <"$tmp/t4")
  xdotool key ctrl+w
  sleep 2
  report "$name" "$tmp/t4" "$n"; stop
}
if want close || want close_retyped; then "$gen_csv" 3000000 >"$tmp/other.csv"; fi
if want close; then close_while_loading close "$tmp/other.csv" 0; fi
if want close_retyped; then
  sed 's/^20000,-\{0,1\}[0-9]*,/20000,n\/a,/' "$tmp/other.csv" >"$tmp/retyped.csv"
  close_while_loading close_retyped "$tmp/retyped.csv" 1
fi

# 5. The 30 s save while the loaded tab is scrolled across it.
if want save; then
rm -rf "$tmp/data"
write_session "$tmp/data" '' '' '' 0 false ''
start "$tmp/t5" ; wait_done "$tmp/t5"
before=$(grep -c '^velmora-save' "$tmp/t5" || true)
while [ "$(grep -c '^velmora-save' "$tmp/t5" || true)" = "$before" ]; do
  xdotool mousemove --window "$wid" 900 500 click 5; sleep 0.03
  xdotool click 4; sleep 0.03
done
line=$(grep -n '^velmora-save' "$tmp/t5" | tail -n1 | cut -d: -f1)
for _ in $(seq 1 30); do xdotool click 5; sleep 0.03; done
save_ms=$(sed -n "${line}p" "$tmp/t5" | sed 's/.*ms=\([0-9.]*\).*/\1/')
report save "$tmp/t5" "$((line > 60 ? line - 60 : 0))" " save_wall_ms=$save_ms"
stop
fi
