#!/usr/bin/env bash
# Measures the running program with its frame trace under Xvfb (GL,
# 1920x1080): exec to the first frame that draws rows, update_frame CPU while
# scrolling the loaded, sorted and grouped file, frames while idle after the
# load, and peak RSS. Run inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/shell/measure_program.sh VELMORA FILE SORT_COL GROUP_COL [RUNS]
# Prints one line per run and the medians.
set -euo pipefail
velmora=$1
file=$2
sort_col=$3
group_col=$4
runs=${5:-3}
source "$(dirname "$0")/bench_lib.sh"
bench_tmp
export VELMORA_RENDERER=gl VELMORA_TRACE=1

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) print "nan"; else print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

first_rows=()
scroll_ms=()
idle_frames=()
rss_ratio=()
size=$(stat -c %s "$file")
for run in $(seq 1 "$runs"); do
  # 1. exec to first rows: the file from the command line, nothing restored.
  export HOME=$tmp/home$run XDG_DATA_HOME=$tmp/data$run
  mkdir -p "$HOME" "$XDG_DATA_HOME"
  "$velmora" "$file" 2>"$tmp/trace1" &
  pid=$!
  for _ in $(seq 1 100); do grep -qE 'rows=[1-9]' "$tmp/trace1" && break; sleep 0.1; done
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
  first_rows+=("$(grep -m1 -E 'rows=[1-9]' "$tmp/trace1" | sed 's/.* t=//')")

  # 2. sorted and grouped through a restored session, loaded, then scrolled.
  rm -rf "$XDG_DATA_HOME"
  bench_write_session "$XDG_DATA_HOME" "$file" "(col: (name: \"$sort_col\", ordinal: 0), dir: Asc, enabled: true)" \
    "(col: (name: \"$group_col\", ordinal: 0), enabled: true)"
  "$velmora" 2>"$tmp/trace2" &
  pid=$!
  bench_find_window 100
  bench_wait_loaded "$tmp/trace2" 1.5 600 0.1
  # 3. idle: no frame at all for 3 s.
  n=$(wc -l <"$tmp/trace2"); sleep 3
  idle_frames+=("$(( $(wc -l <"$tmp/trace2") - n ))")
  xdotool windowsize "$wid" 1920 1080 windowmove "$wid" 0 0
  sleep 1
  xdotool mousemove --window "$wid" 900 500
  n=$(wc -l <"$tmp/trace2")
  for _ in $(seq 1 60); do xdotool click 5; sleep 0.03; done
  for _ in $(seq 1 20); do xdotool key Page_Down; sleep 0.05; done
  sleep 0.5
  tail -n +"$((n + 1))" "$tmp/trace2" | sed -n 's/.*update_ms=\([0-9.]*\).*/\1/p' >"$tmp/scroll"
  scroll_ms+=("$(median <"$tmp/scroll")")
  hwm_kb=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
  rss_ratio+=("$(awk -v k="$hwm_kb" -v s="$size" 'BEGIN { printf "%.2f", k * 1024 / s }')")
  echo "run $run: first rows at ${first_rows[-1]} s; scrolling $(wc -l <"$tmp/scroll") frames, median update ${scroll_ms[-1]} ms, max $(sort -n "$tmp/scroll" | tail -n1) ms; idle frames ${idle_frames[-1]}; peak RSS $((hwm_kb / 1024)) MB = ${rss_ratio[-1]} x file"
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
done
echo "median first rows: $(printf '%s\n' "${first_rows[@]}" | median) s"
echo "median update_frame while scrolling: $(printf '%s\n' "${scroll_ms[@]}" | median) ms"
echo "median idle frames in 3 s: $(printf '%s\n' "${idle_frames[@]}" | median)"
echo "median peak RSS / file: $(printf '%s\n' "${rss_ratio[@]}" | median)"
