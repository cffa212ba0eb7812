#!/usr/bin/env bash
# Interleaved pairs of the grouping case against the dataframe library:
# `velmora-bench view FILE --case group_text_s` (group by "category", median
# of 5 in the process) and the library's groupBy("category").len() on the
# same file (median of 5), both pinned to the same cores, PAIRS times in
# turn. Prints each pair, its ratio and the load average when it ended.
#   bench/shell/group_pairs.sh VELMORA_BENCH FILE [PAIRS=5] [THREADS=8]
# The library comes from the peers folder that
# ../shared/bench/peers/side_by_side.sh installs ($PEERS_DIR, by default
# under the system's temporary directory); run that once first.
set -euo pipefail
bench=$1
file=$(readlink -f "$2")
pairs=${3:-5}
th=${4:-8}
export PEERS_DIR=${PEERS_DIR:-${TMPDIR:-/tmp}/velmora-peers} POLARS_MAX_THREADS=$th
js=$(mktemp --suffix=.js)
trap 'rm -f "$js"' EXIT
cat >"$js" <<'JS'
const pl = require(process.env.PEERS_DIR + '/node_modules/nodejs-polars');
const df = pl.readCSV(process.argv[2]);
const r = [];
for (let i = 0; i < 5; i++) {
  const t0 = process.hrtime.bigint();
  df.groupBy('category').len();
  r.push(Number(process.hrtime.bigint() - t0) / 1e9);
}
r.sort((a, b) => a - b);
console.log(JSON.stringify({ group_text_s: r[2] }));
JS
pin=(taskset -c "0-$((th - 1))")
field() { sed -n 's/.*"group_text_s":\([0-9.e-]*\).*/\1/p'; }
for i in $(seq 1 "$pairs"); do
  v=$("${pin[@]}" "$bench" view "$file" --threads "$th" --case group_text_s | field)
  p=$("${pin[@]}" node "$js" "$file" | field)
  echo "pair $i velmora $v library $p ratio $(awk -v a="$v" -v b="$p" 'BEGIN { printf "%.2f", a / b }') load $(cut -d' ' -f1 /proc/loadavg)"
done
