#!/usr/bin/env bash
# Frames while FILE loads in the window: each VELMORA opens FILE from the
# command line in a fresh home, in turn, ROUNDS times (the order reversed
# every other round), with the frame trace. The load can run only a few
# batches ahead of the frames that take them in, so slow frames also slow the
# load. Run inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1280x800x24" bench/shell/measure_load_frames.sh FILE ROUNDS VELMORA...
# Prints one line per run: seconds from exec to the frame that says the load
# is done, the frames before it, how many of their gaps exceed 50 ms and the
# longest (frames 0 and 1 left out: the driver compiles its first shaders),
# and the longest update_ms. VELMORA_RENDERER picks the renderer (default gl).
set -euo pipefail
file=$1
rounds=$2
shift 2
source "$(dirname "$0")/bench_lib.sh"
bench_tmp
export VELMORA_RENDERER=${VELMORA_RENDERER:-gl} VELMORA_TRACE=1
export DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus

one_run() {
  local velmora=$1 trace=$tmp/trace
  export HOME=$tmp/home XDG_DATA_HOME=$tmp/data
  rm -rf "$HOME" "$XDG_DATA_HOME"
  mkdir -p "$HOME"
  "$velmora" "$file" 2>"$trace" >/dev/null &
  pid=$!
  for _ in $(seq 1 1200); do
    grep -q 'load=done' "$trace" 2>/dev/null && break
    sleep 0.1
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  awk -v name="$velmora" '/^velmora-trace / {
      for (i = 2; i <= NF; ++i) { split($i, kv, "="); f[kv[1]] = kv[2] }
      if (f["load"] == "done") { done = f["t"]; exit }
      if (++n > 2) { gap = f["t"] - last; if (gap > 0.05) ++slow; if (gap > max_gap) max_gap = gap }
      if (f["update_ms"] > max_ms) max_ms = f["update_ms"]
      last = f["t"]
    }
    END { printf "%s: loaded at %.2f s; %d frames, %d gaps over 50 ms, longest %.0f ms; update_ms max %.1f\n",
                 name, done, n, slow, max_gap * 1000, max_ms }' "$trace"
}

for round in $(seq 1 "$rounds"); do
  builds=("$@")
  if [ $((round % 2)) -eq 0 ]; then
    for ((i = ${#builds[@]} - 1; i >= 0; --i)); do one_run "${builds[$i]}"; sleep 5; done
  else
    for b in "${builds[@]}"; do one_run "$b"; sleep 5; done
  fi
done
