#!/usr/bin/env bash
# The running program's peak memory (VmHWM) for one file under each view the
# reference file is judged by, each in a fresh process restored from a
# session: no view, sorted by float_val, sorted by name then int_val,
# grouped by category. Waits until the load is done and the window settled,
# then reads the peak. Run inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1280x800x24" bench/shell/measure_view_peak.sh VELMORA FILE [VIEW...]
# VIEW is one of plain, sort_float, sort_text_int, group_category (default:
# all four). Prints two lines per view: the peak in bytes and over the
# file's size in bytes; then when the restored tab first drew rows and the
# frames until the load was done (update_ms, the longest gap between frames).
set -euo pipefail
velmora=$1
file=$2
shift 2
views=("$@")
[ ${#views[@]} -eq 0 ] && views=(plain sort_float sort_text_int group_category)
source "$(dirname "$0")/bench_lib.sh"
bench_tmp
export VELMORA_RENDERER=gl VELMORA_TRACE=1
size=$(stat -c %s "$file")

key() { echo "(col: (name: \"$1\", ordinal: 0), dir: Asc, enabled: true)"; }

for view in "${views[@]}"; do
  case $view in
    plain) sorts= group_by= ;;
    sort_float) sorts=$(key float_val) group_by= ;;
    sort_text_int) sorts="$(key name), $(key int_val)" group_by= ;;
    group_category) sorts= group_by='(col: (name: "category", ordinal: 0), enabled: true)' ;;
    *) echo "unknown view $view" >&2; exit 2 ;;
  esac
  export HOME=$tmp/home-$view XDG_DATA_HOME=$tmp/data-$view
  mkdir -p "$HOME"
  bench_write_session "$XDG_DATA_HOME" "$file" "$sorts" "$group_by"
  start=$(date +%s.%N)
  "$velmora" 2>"$tmp/trace-$view" &
  pid=$!
  bench_find_window 300
  bench_wait_loaded "$tmp/trace-$view" 3 3000 0.2
  end=$(date +%s.%N)
  hwm_kb=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
  rss_kb=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
  awk -v v="$view" -v k="$hwm_kb" -v r="$rss_kb" -v s="$size" -v t="$(echo "$end - $start" | bc)" \
    'BEGIN { printf "%s: peak %.0f B = %.3f x file (%.0f B); resting %.0f B = %.3f x; settled after %.1f s\n", v, k * 1024, k * 1024 / s, s, r * 1024, r * 1024 / s, t }'
  # The frames until the one that first says the load is done: update_ms
  # percentiles and the longest wall-clock gap between two of them.
  awk -v ms="$tmp/update-$view" '/^velmora-trace / {
      for (i = 2; i <= NF; ++i) { split($i, kv, "="); f[kv[1]] = kv[2] }
      if (!first && f["rows"] > 0) first = f["t"]
      if (done) next
      if (n) { gap = f["t"] - last; if (gap > max_gap) max_gap = gap }
      last = f["t"]; ++n; print f["update_ms"] > ms
      if (f["load"] == "done") done = 1
    }
    END { printf "%.2f %d %.0f\n", first, n, max_gap * 1000 }' "$tmp/trace-$view" >"$tmp/frames-$view"
  read -r first frames gap <"$tmp/frames-$view"
  sort -n "$tmp/update-$view" | awk -v first="$first" -v frames="$frames" -v gap="$gap" \
    '{ u[NR] = $1 } END { printf "  restored: first rows at %s s; %d frames until loaded: update_ms p50 %.2f, p99 %.2f, max %.2f; longest gap %s ms\n", first, frames, u[int(NR * 0.5) + 1], u[int(NR * 0.99) + 1], u[NR], gap }'
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
done
