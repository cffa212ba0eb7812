#!/usr/bin/env bash
# End-to-end checks of the rules, search and status panels under Xvfb.
# Usage: panels_test.sh CASE VELMORA SHOTS_DIR
#   search   Ctrl+F, a regular expression typed and switched on, the counter; the
#            query and the switch are in the saved session
#   filter   a sort shows the rules bar; "+ Filter" opens the editor, a typed value
#            filters the rows (the copied table proves it) and a press outside closes it
set -euo pipefail
case_name=$1
velmora=$2
shots=$3
mkdir -p "$shots"
source "$(dirname "$0")/lib.sh"

e2e_home
data=$E2E_TMP/files
mkdir -p "$data"
printf 'id,name,price\n1,apple,1.5\n2,pear,2.25\n3,plum,0.75\n4,peach,3\n' >"$data/fruit.csv"
session=$XDG_DATA_HOME/velmora/session/1.ron
export VELMORA_RENDERER=${VELMORA_RENDERER:-gl}

quit_and_wait() {
  e2e_key ctrl+q
  e2e_wait_exit 0
}

# The window is 1280 x 800 points; the status bar is the bottom 30 and the
# rules and search row the 30 above it.
row_y=755
case "$case_name" in
  search)
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "Velmora — fruit.csv"
    e2e_key ctrl+f
    sleep 1
    xdotool type --delay 40 'p[el]'
    # ".*" is the second switch right of the next-match button.
    e2e_click 801 $row_y
    e2e_screenshot "$shots/panels-search.png"
    quit_and_wait
    grep -q 'query: "p\[el\]"' "$session" || e2e_die "query not saved: $(grep -n query "$session")"
    grep -q 'regex: true' "$session" || e2e_die "regex switch not saved"
    ;;
  filter)
    printf 'name,qty,price,note\napple,3,1.25,x\nbanana,12,0.5,y\ndate,7,3.1,\n' >"$data/basket.csv"
    e2e_start "$velmora" "$data/basket.csv"
    e2e_wait_title "Velmora — basket.csv"
    sleep 1
    e2e_click 141 121   # qty's sort toggle: the rules bar appears with "+ Filter"
    sleep 0.5
    e2e_click 150 $row_y
    sleep 0.5
    e2e_click 335 151   # the new condition's value field (name, is)
    xdotool type --delay 40 'date'
    xdotool key Return
    e2e_screenshot "$shots/panels-filter-editor.png"
    e2e_click 800 500   # outside: the editor closes
    want=$(printf 'date\t7\t3.1\t')
    for i in $(seq 1 30); do
      e2e_key ctrl+a
      e2e_key ctrl+c
      got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
      [ "$got" = "$want" ] && break
      sleep 0.2
    done
    [ "$got" = "$want" ] || e2e_die "filtered rows are '$got'"
    e2e_screenshot "$shots/panels-filter.png"
    quit_and_wait
    grep -q '"date"' "$session" || e2e_die "filter not saved"
    ;;
  *)
    e2e_die "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
