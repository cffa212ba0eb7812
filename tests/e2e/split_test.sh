#!/usr/bin/env bash
# End-to-end checks of two panes side by side, the tab strip driven by hand,
# and the status bar's figures after a column moves or changes type (1280x800).
# Usage: split_test.sh CASE VELMORA SHOTS_DIR
#   split       two files, a Ctrl+click on the second tab splits; a click in the
#               right pane moves the title, the status bar and Ctrl+C to its tab;
#               the focus strip is painted over the table; the divider drags
#   cell-menu   the cell menu's Copy copies the pane it was opened in, not the
#               focused one
#   tab-strip   the close box wins over the tab body, a middle click closes, the
#               context menu duplicates and splits
#   agg-move    a selection's Sum follows the column dragged under it
#   agg-type    a selection's Sum comes back after a Text and Number round trip
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"

printf 'k,v\nA1,1\nA2,2\n' >"$data/a.csv"
printf 'k,v\nB1,10\nB2,20\n' >"$data/b.csv"
# 300 rows: id, a fruit name, price = id / 4, qty = id mod 7.
items=$data/items.csv
awk 'BEGIN { print "id,name,price,qty"; split("apple pear plum peach fig", w, " ")
  for (i = 1; i <= 300; i++) printf "%d,%s,%.2f,%d\n", i, w[(i % 5) + 1], i * 0.25, i % 7 }' >"$items"

# Geometry at 1280x800: the tab strip's centre line, the central area's top
# (the focus strip's rows), the grid's header and first rows in either pane,
# the first slot's value in the status bar.
tab_y=91
central_top=108
header_y=121
row0_y=146
row_h=24
left_k_x=50
left_v_x=105
right_k_x=690
right_v_x=745
sum_value_x=250    # the value after "Sum"
count_value_x=254  # the value after "Count"
status_y=785

row_y() { echo $((row0_y + $1 * row_h)); }

# The centre of tab N from the left (a.csv and b.csv are about 68 wide, the
# close box 23 right of the centre); a tab's context menu lists its items
# 26 apart from 18 below the press.
tab_x() { echo $((30 + $1 * 70)); }
menu_item_y() { echo $((tab_y + 18 + $1 * 26)); }

# Copies the selection and waits for EXPECTED.
copy_expect() {
  e2e_key ctrl+c
  e2e_wait_clipboard "$1"
}

# The first row is drawn and takes keys: its first cell copies as FIRST.
wait_first_cell() {
  local i got=
  for i in $(seq 1 50); do
    e2e_click "$2" "$(row_y 0)"
    e2e_key ctrl+c
    got=$(e2e_clipboard)
    [ "$got" = "$1" ] && return 0
    sleep 0.2
  done
  e2e_die "the first cell never copied as '$1' (got '$got')"
}

# Ctrl+click on the second tab: the active tab stays left, the other right.
split_two() {
  e2e_start "$velmora" "$data/a.csv" "$data/b.csv"
  e2e_wait_title "Velmora — b.csv"
  e2e_click "$(tab_x 0)" "$tab_y"
  e2e_wait_title "Velmora — a.csv"
  e2e_drawn_after xdotool keydown ctrl
  e2e_click "$(tab_x 1)" "$tab_y"
  e2e_drawn_after xdotool keyup ctrl
  wait_first_cell A1 "$left_k_x"
}

# wait_first_slot X EXPECTED: clicks the first aggregate slot's value at X
# until it copies EXPECTED (a conversion may run in the background meanwhile).
wait_first_slot() {
  local i got=
  for i in $(seq 1 25); do
    e2e_click "$1" "$status_y"
    got=$(e2e_clipboard)
    [ "$got" = "$2" ] && return 0
    e2e_pointer_to 600 500
    sleep 0.4
  done
  import -window root "$shots/split-slot-failed.png" || true
  e2e_die "the first slot copies '$got', expected '$2'"
}

# e2e_pixel of a fresh screenshot.
pixel_now() {
  import -window root "$E2E_TMP/pixel.png" || e2e_die "screenshot failed"
  e2e_pixel "$E2E_TMP/pixel.png" "$1" "$2"
}

case "$case_name" in
  split)
    split_two
    e2e_screenshot "$shots/split-left-focused.png"
    left_strip=$(pixel_now 300 $((central_top + 1)))
    right_plain=$(pixel_now 900 $((central_top + 1)))
    [ "$left_strip" != "$right_plain" ] || e2e_die "no focus strip over the left pane ($left_strip)"

    # A press in the right pane gives it the focus.
    e2e_click "$right_k_x" "$(row_y 0)"
    e2e_wait_title "Velmora — b.csv"
    copy_expect B1
    e2e_click "$right_v_x" "$(row_y 0)"
    wait_first_slot 238 10  # the right pane's Sum (its file field is shorter)
    e2e_screenshot "$shots/split-right-focused.png"
    [ "$(pixel_now 900 $((central_top + 1)))" = "$left_strip" ] ||
      e2e_die "the focus strip is not over the right pane's table"
    [ "$(pixel_now 300 $((central_top + 1)))" != "$left_strip" ] ||
      e2e_die "the left pane kept its focus strip"

    # Back to the left pane, then the divider 100 points to the left: a press
    # at x 600 now lands in the right pane's first column.
    e2e_click "$left_v_x" "$(row_y 1)"
    e2e_wait_title "Velmora — a.csv"
    e2e_drawn_after e2e_pointer_to 640 400
    e2e_settle_after xdotool mousedown 1
    for x in 620 600 580 560 540; do e2e_drawn_after e2e_pointer_to "$x" 400; done
    e2e_settle_after xdotool mouseup 1
    e2e_screenshot "$shots/split-divider-dragged.png"
    e2e_click 600 "$(row_y 1)"
    e2e_wait_title "Velmora — b.csv"
    copy_expect B2
    e2e_quit
    ;;

  cell-menu)
    split_two
    e2e_click "$right_k_x" "$(row_y 0)"  # B1 selected on the right ...
    e2e_click "$left_k_x" "$(row_y 0)"   # ... A1 on the left, which has the focus
    e2e_wait_title "Velmora — a.csv"
    copy_expect A1
    e2e_pointer_to "$right_k_x" "$(row_y 0)"
    e2e_settle_after xdotool click 3
    e2e_screenshot "$shots/split-cell-menu.png"
    e2e_click $((right_k_x + 50)) $(($(row_y 0) + 18))  # "Copy", the first item
    e2e_wait_clipboard B1
    e2e_wait_title "Velmora — a.csv"  # the focus stayed left
    e2e_quit
    ;;

  tab-strip)
    e2e_start "$velmora" "$data/a.csv" "$data/b.csv"
    e2e_wait_title "Velmora — b.csv"
    e2e_screenshot "$shots/tab-strip-two.png"
    # The close box at the right end of the first tab closes it, and only it.
    e2e_click $(($(tab_x 0) + 23)) "$tab_y"
    e2e_screenshot "$shots/tab-strip-closed.png"
    e2e_wait_title "Velmora — b.csv"
    # The context menu: "Duplicate tab" ...
    e2e_pointer_to "$(tab_x 0)" "$tab_y"
    e2e_settle_after xdotool click 3
    e2e_screenshot "$shots/tab-strip-menu.png"
    e2e_click $(($(tab_x 0) + 50)) "$(menu_item_y 1)"
    e2e_screenshot "$shots/tab-strip-duplicated.png"
    # ... and a middle click on the copy closes it.
    e2e_pointer_to "$(tab_x 1)" "$tab_y"
    e2e_settle_after xdotool click 2
    e2e_screenshot "$shots/tab-strip-middle-closed.png"
    # "Split view this tab": a copy in the right pane.
    e2e_pointer_to "$(tab_x 0)" "$tab_y"
    e2e_settle_after xdotool click 3
    e2e_click $(($(tab_x 0) + 50)) "$(menu_item_y 2)"
    e2e_screenshot "$shots/tab-strip-split.png"
    wait_first_cell B1 "$right_k_x"
    e2e_quit
    # b.csv and the copy the split made: the duplicate closed by the middle click is gone.
    n=$(grep -o 'b\.csv' "$session" | wc -l)
    [ "$n" = 2 ] || e2e_die "the session holds $n tabs of b.csv: $(cat "$session")"
    ;;

  agg-move | agg-type)
    # Columns of items.csv: id, name, price (its grip at 160, its label at
    # 185), qty (its right half at 245).
    e2e_start "$velmora" "$items"
    e2e_wait_title "Velmora — items.csv"
    wait_first_cell 1 70
    # The end-of-load jobs (types, widths) can still move the columns.
    e2e_wait_cpu_idle 30
    # A drag over price from row 1 (0.25) to row 4 (1.00).
    e2e_settle_after e2e_pointer_to 185 "$(row_y 0)"
    e2e_settle_after xdotool mousedown 1
    for r in 1 2 3; do e2e_settle_after e2e_pointer_to 185 "$(row_y $r)"; done
    e2e_settle_after xdotool mouseup 1
    wait_first_slot "$sum_value_x" 2.5
    if [ "$case_name" = agg-move ]; then
      # price's grip onto the right half of qty: the selection now covers qty.
      e2e_settle_after e2e_pointer_to 160 "$header_y"
      e2e_settle_after xdotool mousedown 1
      for x in 180 200 220 240 245; do e2e_settle_after e2e_pointer_to "$x" "$header_y"; done
      e2e_settle_after xdotool mouseup 1
      e2e_screenshot "$shots/agg-after-move.png"
      wait_first_slot "$sum_value_x" 10
    else
      # The header menu's Convert submenu: Text (Count is then the first
      # slot: 4 cells), then Number again (Sum).
      for step in "248 $count_value_x 4" "222 $sum_value_x 2.5"; do
        set -- $step
        e2e_pointer_to 185 "$header_y"
        e2e_settle_after xdotool click 3
        e2e_settle_after e2e_pointer_to 220 222
        e2e_screenshot "$shots/agg-convert-menu-$1.png"
        e2e_click 417 "$1"
        wait_first_slot "$2" "$3"
        e2e_screenshot "$shots/agg-after-convert-$1.png"
      done
    fi
    e2e_quit
    ;;

  *) e2e_die "unknown case $case_name" ;;
esac
echo "ok: $case_name"
