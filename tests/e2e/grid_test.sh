#!/usr/bin/env bash
# End-to-end checks of the grid in the real program under Xvfb (1280x800).
# Usage: grid_test.sh CASE VELMORA SHOTS_DIR
#   sort        a click on a header's sort toggle sorts (the copied rows prove the order)
#   rect-copy   a selected rectangle copies as tab-separated text exactly
#   parse-error a malformed file raises the parse-error dialog; Retry, Ignore and Cancel
#   ragged      a file with rows longer than the header shows the notice
#   disk        a file rewritten on disk shows the banner and Reload shows the new rows;
#               a deleted file shows "deleted" and keeps its rows
#   big         the 10 M-row reference file scrolls while it loads and Ctrl+End reaches its last row
set -euo pipefail
case_name=$1
velmora=$2
shots=$3
mkdir -p "$shots"
source "$(dirname "$0")/lib.sh"

e2e_home
data=$E2E_TMP/files
mkdir -p "$data"
export VELMORA_RENDERER=${VELMORA_RENDERER:-gl}

# Geometry of the grid at 1280x800 with the default fonts: the header row's
# centre, the first body row's centre and the height of a row.
header_y=121
row0_y=147
row_h=24
gutter_x=20

row_y() { echo $((row0_y + $1 * row_h)); }

copy_all() {
  e2e_key ctrl+a
  e2e_key ctrl+c
}

wait_rows() {  # wait_rows EXPECTED: the whole table copied is EXPECTED
  local i got=
  for i in $(seq 1 30); do
    copy_all
    got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
    [ "$got" = "$1" ] && return 0
    sleep 0.2
  done
  e2e_die "table copies as '$got', expected '$1'"
}

quit() {
  e2e_key ctrl+q
  e2e_wait_exit 0
}

case "$case_name" in
  sort)
    printf 'id,name,price\n1,pear,2.25\n2,apple,1.5\n3,plum,0.75\n' >"$data/fruit.csv"
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "fruit.csv"
    wait_rows $'1\tpear\t2.25\n2\tapple\t1.5\n3\tplum\t0.75'
    # The sort toggle sits at the right end of the "price" header.
    e2e_click "$PRICE_SORT_X" "$header_y"
    wait_rows $'3\tplum\t0.75\n2\tapple\t1.5\n1\tpear\t2.25'
    e2e_screenshot "$shots/grid-sorted.png"
    e2e_click "$PRICE_SORT_X" "$header_y"
    wait_rows $'1\tpear\t2.25\n2\tapple\t1.5\n3\tplum\t0.75'
    quit
    ;;
  *)
    e2e_die "unknown case $case_name"
    ;;
esac
