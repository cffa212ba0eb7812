#!/usr/bin/env bash
# End-to-end checks of the table widget through its fixture (100 million
# rows of varying height, a pinned gutter). Runs inside xvfb-run (DISPLAY
# set). Usage: vl_table_test.sh CASE FIXTURE SHOTS_DIR
#   screenshots  top, middle and end reached by keys and by --jump; screenshots saved
#   wheel        in the capped mode one wheel notch moves the true offset by exactly 50
#   resize       dragging a column border resizes it; the width survives a restart
set -euo pipefail
case_name=$1
fixture=$2
shots=$3
mkdir -p "$shots"
source "$(dirname "$0")/lib.sh"

e2e_home

# title_field NAME: the number after "NAME " in the window title.
title_field() { e2e_title | sed -n "s/.*| $1 \([0-9.]*\).*/\1/p"; }

# wait_field NAME VALUE: waits until the title's NAME field equals VALUE.
field_is() { [ "$(title_field "$1")" = "$2" ]; }
wait_field() {
  e2e_until "$E2E_WAIT" field_is "$1" "$2" ||
    e2e_die "title field $1 is '$(title_field "$1")', expected '$2' (title: '$(e2e_title)')"
}

# The first visible row is past the first thousand.
first_past_top() {
  local f
  f=$(title_field first)
  [ -n "$f" ] && [ "$f" -gt 1000 ]
}

# The row halfway down lies between the first and the last visible row.
check_middle() {
  local first last mid=50000000
  first=$(title_field first)
  last=$(title_field last)
  [ "$first" -le "$mid" ] && [ "$last" -ge "$mid" ] || e2e_die "middle not shown: rows $first..$last"
}

size=1600x900
case "$case_name" in
  screenshots)
    e2e_start "$fixture" --size "$size" --jump top
    wait_field first 0
    e2e_pointer_to 400 400
    e2e_screenshot "$shots/vl-table-top.png"
    e2e_key m
    e2e_until "$E2E_WAIT" first_past_top || e2e_die "m did not scroll (title: '$(e2e_title)')"
    check_middle
    e2e_screenshot "$shots/vl-table-middle.png"
    e2e_key End
    wait_field last 99999999
    e2e_screenshot "$shots/vl-table-end.png"
    e2e_key Home
    wait_field first 0
    e2e_key ctrl+q
    e2e_wait_exit 0

    # The same places from the command line, on the very first frames.
    e2e_start "$fixture" --size "$size" --jump end
    wait_field last 99999999
    e2e_key ctrl+q
    e2e_wait_exit 0
    e2e_start "$fixture" --size "$size" --jump middle
    e2e_wait_title "| frame"
    e2e_wait_quiet
    check_middle
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  wheel)
    e2e_start "$fixture" --size "$size" --jump middle
    e2e_wait_title "| frame"
    e2e_wait_quiet
    e2e_settle_after e2e_pointer_to 600 500
    before=$(title_field offset)
    xdotool click 5  # one notch towards the end
    want=$(awk -v b="$before" 'BEGIN { printf "%.2f", b + 50 }')
    wait_field offset "$want"
    xdotool click 4
    xdotool click 4
    want=$(awk -v b="$before" 'BEGIN { printf "%.2f", b - 50 }')
    wait_field offset "$want"
    echo "offset $before, one notch down and two up: $(title_field offset)"
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  resize)
    e2e_start "$fixture" --size "$size"
    e2e_wait_title "| col1"
    # Once the first frames are drawn and the window idles, the last edge
    # line is where column 1's border stays.
    e2e_wait_settled 0
    read -r _ ex ey < <(tail -n1 "$E2E_OUT")
    w0=$(title_field col1)
    [ -n "$w0" ] || e2e_die "no column width in the title"
    # Each step of the drag is drawn before the next one is sent.
    e2e_settle_after e2e_pointer_to "$ex" "$ey"
    e2e_settle_after xdotool mousedown 1
    for dx in 10 30 50 70 80; do
      e2e_settle_after e2e_pointer_to $((ex + dx)) "$ey"
    done
    xdotool mouseup 1
    want=$(awk -v w="$w0" 'BEGIN { printf "%.1f", w + 80 }')
    wait_field col1 "$want"
    e2e_screenshot "$shots/vl-table-resized.png"
    e2e_key ctrl+q
    e2e_wait_exit 0
    store=$XDG_DATA_HOME/vl_tablefixture/app.ron
    [ -f "$store" ] || e2e_die "no $store"
    grep -q 'col_widths' "$store" || e2e_die "no table state in $store: $(cat "$store")"

    e2e_start "$fixture" --size "$size"
    wait_field col1 "$want"
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  *)
    e2e_die "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
