#!/usr/bin/env bash
# End-to-end checks of the rules toolbar and its two menus under Xvfb
# (1280x800). Usage: rules_test.sh CASE VELMORA SHOTS_DIR
#   group    Group by > a column groups the rows (the copied rows prove it)
#   order    Order by: a click on a name sorts ascending, the descending
#            button flips it, "Clear all sorting" restores the file's order
#   pinned   a grouped file scrolled down keeps its group header pinned at the top
#   search   "Go to row" and "Find" open the search bar in their mode
#   cards    a group row in view (not pinned) takes a click on its card value,
#            which copies the value; the cell beside it still takes its click
#   card-sets  the status bar's set switched under one selected price cell: the group
#            rows show that set's figures at once (Statistics' Max, then Number's
#            Count, copied from a card), not dashes until the selection moves
#   narrow   in a 560-point window the rules group is still there: Group by
#            groups the rows, and the open filter panel stays open
#   big      the 10 M-row reference file grouped by "category" from the menu;
#            prints update_frame's median and maximum while a menu is open
#            (VELMORA_TRACE). Timing is measured, not asserted: on a shared
#            machine it is a figure to read, not a pass or fail signal.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"

# The rules group ends at the toolbar's right margin (x 1270), centred on
# y 51 in the band below the 28-point top bar; right to left: Filter,
# Group by, Order by, a separator, the rules toggle, Go to row, Find.
bar_y=51
group_by_x=1140
order_by_x=1045
goto_x=940
find_x=910
# The Group by menu hangs at the window's right edge: rows 24 apart.
group_row_x=1120
group_row_y() { echo $((86 + $1 * 24)); }
# The Order by menu: rows 28 apart, names on the left, the direction
# buttons at the right end, "Clear all sorting" under the list.
order_name_x=1060
order_desc_x=1194
order_row_y() { echo $((89 + $1 * 28)); }
order_clear_y() { echo $((89 + $1 * 28 + 1)); }
# A press here, in the empty grid area, closes an open menu.
outside() { e2e_click 640 650; }

# Grid geometry (as in grid_test.sh): the first body row's centre.
row0_y=147
row_h=24
# A group header's band: Palette 2 and 16 mixed 3:1.
band_rgb="75 64 92"


fruit() {
  printf 'id,city,price\n1,oslo,2.25\n2,bergen,1.5\n3,oslo,0.75\n4,bergen,3.5\n' >"$data/fruit.csv"
}

# The fruit file grouped by city from the menu.
grouped_fruit() {
  fruit
  e2e_start "$velmora" "$data/fruit.csv"
  e2e_wait_title "fruit.csv"
  e2e_wait_table $'1\toslo\t2.25\n2\tbergen\t1.5\n3\toslo\t0.75\n4\tbergen\t3.5'
  e2e_click $group_by_x $bar_y
  e2e_click $group_row_x "$(group_row_y 1)"   # city
  outside
  e2e_wait_table $'oslo\t1\t2.25\noslo\t3\t0.75\nbergen\t2\t1.5\nbergen\t4\t3.5'
}

# The status bar's set switcher and its rows.
set_switcher_x=170
status_y=785
set_row_x=40
number_set_y=642
statistics_set_y=666

case "$case_name" in
  cards)
    grouped_fruit
    # One price cell selected: each group row shows a price card whose Sum
    # is at x 408; the "bergen" row (y 218) is the second, not pinned.
    e2e_click 180 171
    e2e_wait_quiet
    e2e_click 408 218
    e2e_wait_clipboard "5.00"
    e2e_screenshot "$shots/rules-group-cards.png"
    # The cell right under that row still selects on a click.
    e2e_click 180 242
    e2e_key ctrl+c
    e2e_wait_clipboard "1.5"
    e2e_quit
    ;;

  card-sets)
    grouped_fruit
    e2e_click 180 171  # a price cell
    e2e_wait_quiet
    # Statistics: the "bergen" row (y 218) shows μ, Md, σ, min and max; its
    # max value is at x 614.
    e2e_click $set_switcher_x $status_y
    e2e_click $set_row_x $statistics_set_y
    e2e_click 614 218
    e2e_wait_clipboard "3.50"
    e2e_screenshot "$shots/rules-card-sets-statistics.png"
    # Back to Number: Σ, μ, n and UNIQ; the count is at x 481.
    e2e_click $set_switcher_x $status_y
    e2e_click $set_row_x $number_set_y
    e2e_click 481 218
    e2e_wait_clipboard "2"
    e2e_screenshot "$shots/rules-card-sets-number.png"
    e2e_quit
    ;;

  narrow)
    fruit
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "fruit.csv"
    e2e_wait_table $'1\toslo\t2.25\n2\tbergen\t1.5\n3\toslo\t0.75\n4\tbergen\t3.5'
    # The same right-anchored positions, measured from a 560-point edge.
    w=560
    e2e_settle_after xdotool windowsize "$E2E_WID" $w 700
    e2e_screenshot "$shots/rules-narrow.png"
    e2e_click $((group_by_x - 1280 + w)) $bar_y
    e2e_click $((group_row_x - 1280 + w)) "$(group_row_y 1)"   # city
    e2e_screenshot "$shots/rules-narrow-group-by-menu.png"
    e2e_click 300 600
    e2e_wait_table $'oslo\t1\t2.25\noslo\t3\t0.75\nbergen\t2\t1.5\nbergen\t4\t3.5' 300 400
    # The filter panel opened by its button stays open in a narrower window.
    e2e_click $((w - 40)) $bar_y
    e2e_settle_after xdotool windowsize "$E2E_WID" 500 700
    e2e_screenshot "$shots/rules-narrow-filter-panel.png"
    e2e_quit
    ;;

  group)
    fruit
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "fruit.csv"
    e2e_wait_table $'1\toslo\t2.25\n2\tbergen\t1.5\n3\toslo\t0.75\n4\tbergen\t3.5'
    e2e_click $group_by_x $bar_y
    e2e_click $group_row_x "$(group_row_y 1)"   # city
    e2e_screenshot "$shots/rules-group-by-menu.png"
    outside
    # Groups in the order of their first row; grouped columns come first.
    e2e_wait_table $'oslo\t1\t2.25\noslo\t3\t0.75\nbergen\t2\t1.5\nbergen\t4\t3.5'
    e2e_screenshot "$shots/rules-grouped.png"
    e2e_quit
    grep -q 'group_by' "$session" || e2e_die "grouping not saved: $(cat "$session")"
    ;;

  order)
    fruit
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "fruit.csv"
    e2e_wait_table $'1\toslo\t2.25\n2\tbergen\t1.5\n3\toslo\t0.75\n4\tbergen\t3.5'
    e2e_click $order_by_x $bar_y
    e2e_click $order_name_x "$(order_row_y 2)"   # price, ascending
    e2e_screenshot "$shots/rules-order-by-menu.png"
    outside
    e2e_wait_table $'3\toslo\t0.75\n2\tbergen\t1.5\n1\toslo\t2.25\n4\tbergen\t3.5'
    e2e_click $order_by_x $bar_y
    e2e_click $order_desc_x "$(order_row_y 2)"   # price, descending
    outside
    e2e_wait_table $'4\tbergen\t3.5\n1\toslo\t2.25\n2\tbergen\t1.5\n3\toslo\t0.75'
    e2e_screenshot "$shots/rules-ordered-desc.png"
    e2e_click $order_by_x $bar_y
    e2e_click $order_name_x "$(order_clear_y 3)"   # "Clear all sorting"
    outside
    e2e_wait_table $'1\toslo\t2.25\n2\tbergen\t1.5\n3\toslo\t0.75\n4\tbergen\t3.5'
    e2e_quit
    ;;

  pinned)
    {
      echo 'id,part,value'
      for i in $(seq 1 400); do
        if [ "$i" -le 200 ]; then p=north; else p=south; fi
        echo "$i,$p,$((i * 7 % 113))"
      done
    } >"$data/parts.csv"
    e2e_start "$velmora" "$data/parts.csv"
    e2e_wait_title "parts.csv"
    e2e_wait_last_trace 'rows=[1-9].* load=done'
    e2e_click $group_by_x $bar_y
    e2e_click $group_row_x "$(group_row_y 1)"   # part
    outside
    # Grouped: the first row is the "north" group's header.
    e2e_drawn_after e2e_pointer_to 640 500
    e2e_wait_pixel "$shots/rules-pinned-before.png" 1100 $row0_y "$band_rgb"
    echo "screenshot: $shots/rules-pinned-before.png"
    # Each wheel step in a frame of its own.
    for i in $(seq 1 8); do e2e_drawn_after xdotool click 5; done
    after=$shots/rules-pinned-after.png
    e2e_screenshot "$after"
    # The top body row is the "north" group's band, pinned over a
    # scrolled-away header; a few rows down, data rows.
    band=$(e2e_pixel "$after" 1100 $row0_y)
    data_row=$(e2e_pixel "$after" 1100 $((row0_y + 5 * row_h)))
    [ "$band" = "$band_rgb" ] || e2e_die "top row after scrolling is $band, not the group band"
    [ "$data_row" != "$band" ] || e2e_die "the grid did not scroll (row 5 is a band too)"
    e2e_quit
    ;;

  search)
    fruit
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "fruit.csv"
    e2e_click $goto_x $bar_y
    e2e_screenshot "$shots/rules-goto-bar.png"
    e2e_click $find_x $bar_y   # switches the open bar to Find, with the focus in its field
    e2e_drawn_after e2e_pointer_to 640 500
    xdotool type --delay 40 'berg'
    e2e_screenshot "$shots/rules-find-bar.png"
    e2e_quit
    grep -q 'open: true' "$session" || e2e_die "search bar not open: $(cat "$session")"
    grep -q 'mode: Find' "$session" || e2e_die "search bar not in Find mode: $(cat "$session")"
    grep -q 'query: "berg"' "$session" || e2e_die "the query did not reach the field"
    ;;

  big)
    e2e_big_file
    e2e_start "$velmora" "$big"
    e2e_wait_title "$(basename "$big")"
    # Wait for the load to end (the trace reports the active tab's state).
    e2e_wait_last_trace 'load=done' "$E2E_BIG_LOAD_WAIT"
    # Then for the end-of-load jobs (defragmenting the table takes tens of
    # seconds on a loaded machine and its result lands in one frame, with
    # no frame drawn meanwhile): the program's CPU time stops growing.
    e2e_wait_cpu_idle 90
    e2e_wait_quiet
    first=$(grep -c '^velmora-trace' "$E2E_ERR")
    e2e_click $group_by_x $bar_y
    e2e_screenshot "$shots/rules-big-group-by-menu.png"
    e2e_click $group_row_x "$(group_row_y 7)"   # category
    e2e_wait_cpu_idle 30  # the grouping of every row
    e2e_click $order_by_x $bar_y
    e2e_settle_after e2e_pointer_to 1060 "$(order_row_y 1)"   # hovering rows marks their columns
    e2e_settle_after e2e_pointer_to 1060 "$(order_row_y 3)"
    e2e_screenshot "$shots/rules-big-order-by-menu.png"
    last=$(grep -c '^velmora-trace' "$E2E_ERR")
    outside
    # The grouped layout arrived: the pinned or first header is the band colour.
    e2e_wait_pixel "$shots/rules-big-grouped.png" 1100 $row0_y "$band_rgb"
    echo "screenshot: $shots/rules-big-grouped.png"
    # update_ms of the frames drawn while a menu was open.
    stats=$(grep '^velmora-trace' "$E2E_ERR" | sed -n "$((first + 1)),${last}p" |
      sed 's/.*update_ms=\([0-9.]*\).*/\1/' | sort -n |
      awk '{ v[NR] = $1 } END { if (NR == 0) { print "none"; exit } printf "frames=%d median=%.3f max=%.3f\n", NR, v[int((NR + 1) / 2)], v[NR] }')
    over=$(grep '^velmora-trace' "$E2E_ERR" | sed -n "$((first + 1)),${last}p" |
      awk '{ split($3, a, "="); if (a[2] + 0 > 50) n++ } END { print n + 0 }')
    echo "menus open on the reference file: $stats frames_over_50ms=$over (load average $(cut -d' ' -f1 /proc/loadavg))"
    case "$stats" in none) e2e_die "no frame traced while the menus were open" ;; esac
    e2e_quit
    ;;

  *) e2e_die "unknown case $case_name" ;;
esac
echo "ok: $case_name"
