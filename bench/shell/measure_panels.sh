#!/usr/bin/env bash
# Measures the frames of the running program while a search across all
# columns and a filter typed in the filter editor run on a big file, with the
# frame trace under Xvfb (GL, 1280x800). Run inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1280x800x24" bench/shell/measure_panels.sh VELMORA FILE QUERY FILTER_VALUE [RUNS] [OUT_DIR]
# QUERY is typed into the search bar after the load; FILTER_VALUE into the
# value field of a new condition on the first column. Prints per run the
# number of frames, the median and the largest update time of each phase,
# then the medians over the runs. OUT_DIR, when given, keeps each run's trace
# and a screenshot of the filtered table.
set -euo pipefail
velmora=$1
file=$2
query=$3
filter_value=$4
runs=${5:-3}
out=${6:-}
source "$(dirname "$0")/bench_lib.sh"
bench_tmp
export VELMORA_RENDERER=gl VELMORA_TRACE=1

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) print "nan"; else print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

# Waits until no frame has been traced for 1.5 s.
wait_quiet() {
  local n
  for _ in $(seq 1 600); do
    n=$(wc -l <"$tmp/trace"); sleep 1.5
    [ "$(wc -l <"$tmp/trace")" = "$n" ] && return 0
  done
}

# update_ms of the frames traced after line $1.
frames_after() { tail -n +"$(($1 + 1))" "$tmp/trace" | sed -n 's/.*update_ms=\([0-9.]*\).*/\1/p'; }

summary() { echo "$(wc -l <"$1") frames, median $(median <"$1") ms, max $(sort -n "$1" | tail -n1) ms"; }

search_max=(); search_med=(); filter_max=(); filter_med=()
for run in $(seq 1 "$runs"); do
  export HOME=$tmp/home$run XDG_DATA_HOME=$tmp/data$run
  mkdir -p "$HOME" "$XDG_DATA_HOME"
  "$velmora" "$file" 2>"$tmp/trace" &
  pid=$!
  wid=
  for _ in $(seq 1 100); do wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true); [ -n "$wid" ] && break; sleep 0.1; done
  for _ in $(seq 1 600); do grep '^velmora-trace ' "$tmp/trace" | tail -n1 | grep -q 'load=done' && break; sleep 0.2; done
  wait_quiet
  xdotool mousemove --window "$wid" 600 400

  # The search: typed right after Ctrl+F, run until the frames stop.
  n=$(wc -l <"$tmp/trace")
  xdotool key ctrl+f
  xdotool type --delay 40 "$query"
  wait_quiet
  frames_after "$n" >"$tmp/search"
  search_max+=("$(sort -n "$tmp/search" | tail -n1)"); search_med+=("$(median <"$tmp/search")")
  echo "run $run search: $(summary "$tmp/search")"
  xdotool key Escape
  wait_quiet

  # The filter: a sort shows the rules bar, "+ Filter" opens the editor, the
  # value typed into the new condition row goes in with Enter.
  xdotool mousemove --window "$wid" "${SORT_X:-195}" 121 click 1
  wait_quiet
  xdotool mousemove --window "$wid" 150 755 click 1
  sleep 0.5
  xdotool mousemove --window "$wid" 335 151 click 1
  sleep 0.3
  n=$(wc -l <"$tmp/trace")
  xdotool type --delay 40 "$filter_value"
  xdotool key Return
  wait_quiet
  frames_after "$n" >"$tmp/filter"
  filter_max+=("$(sort -n "$tmp/filter" | tail -n1)"); filter_med+=("$(median <"$tmp/filter")")
  echo "run $run filter: $(summary "$tmp/filter")"
  if [ -n "$out" ]; then
    mkdir -p "$out"
    cp "$tmp/trace" "$out/trace-$run.txt"
    import -window root "$out/filtered-$run.png" || true
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
done
echo "search: median of medians $(printf '%s\n' "${search_med[@]}" | median) ms, median of maxima $(printf '%s\n' "${search_max[@]}" | median) ms"
echo "filter: median of medians $(printf '%s\n' "${filter_med[@]}" | median) ms, median of maxima $(printf '%s\n' "${filter_max[@]}" | median) ms"
