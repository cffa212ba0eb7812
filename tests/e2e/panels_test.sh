#!/usr/bin/env bash
# End-to-end checks of the rules, search and status panels under Xvfb.
# Usage: panels_test.sh CASE VELMORA SHOTS_DIR
#   search   Ctrl+F, a regular expression typed and switched on, the counter; the
#            query and the switch are in the saved session
#   filter   a sort shows the rules bar; "+ Filter" opens the editor, a typed value
#            filters the rows (the copied table proves it) and a press outside closes it
#   filter-first-click  the editor opened from the second filter's edit glyph:
#            one click, held as a person holds it, on the first rule's remove
#            glyph removes that rule (the row it highlights no longer takes it)
#   rules    two sort pills: one switched off, dragged behind the other, the other
#            removed with the middle button; the saved session holds what is left
#   scope    the scope picker limits a search to one column (saved with the search)
#   goto     Ctrl+G and a row number scroll the grid there (the saved top row)
#   aggregates  a range of prices: Sum and Average copied by a click; the
#            "Statistics" group and then one function picked for a slot
#   zoom     the zoom popup steps the table text and the interface scale
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"
printf 'id,name,price\n1,apple,1.5\n2,pear,2.25\n3,plum,0.75\n4,peach,3\n' >"$data/fruit.csv"

# Shift held in frames of its own before and after the click.
shift_click() {
  e2e_drawn_after xdotool keydown shift
  e2e_click "$1" "$2"
  e2e_drawn_after xdotool keyup shift
}

# 300 rows: id, a fruit name, price = id / 4, qty = id mod 7.
items=$data/items.csv
awk 'BEGIN { print "id,name,price,qty"; split("apple pear plum peach fig", w, " ")
  for (i = 1; i <= 300; i++) printf "%d,%s,%.2f,%d\n", i, w[(i % 5) + 1], i * 0.25, i % 7 }' >"$items"

# e2e_wait_rows [FILE FIRST_CELL]: waits until the first row is on screen
# (its first cell copies as FIRST_CELL; items.csv and 1 by default).
e2e_wait_rows() {
  e2e_wait_title "Velmora — ${1:-items.csv}"
  E2E_GOT=
  e2e_until "$E2E_WAIT" first_cell_is "${2:-1}" || e2e_die "the first row never showed (copied '$E2E_GOT')"
  e2e_key Escape
}
first_cell_is() {
  e2e_key ctrl+Home
  e2e_key ctrl+c
  e2e_clipboard_is "$1"
}

# The window is 1280 x 800 points; the status bar is the bottom 30 and the
# rules and search row the 30 above it.
row_y=755
zoom_table_y=733
zoom_interface_y=754
case "$case_name" in
  search)
    e2e_start "$velmora" "$data/fruit.csv"
    # The first row copies once the table is drawn and takes keys.
    e2e_wait_rows fruit.csv 1
    # Typed at once: no key may be lost while the field takes the focus.
    e2e_pointer_to 300 300
    xdotool key ctrl+f type --delay 40 'p[el]'
    # ".*" is the second switch right of the next-match button.
    e2e_click 801 $row_y
    e2e_screenshot "$shots/panels-search.png"
    e2e_quit
    grep -q 'query: "p\[el\]"' "$session" || e2e_die "query not saved: $(grep -n query "$session")"
    grep -q 'regex: true' "$session" || e2e_die "regex switch not saved"
    ;;
  filter)
    printf 'name,qty,price,note\napple,3,1.25,x\nbanana,12,0.5,y\ndate,7,3.1,\n' >"$data/basket.csv"
    e2e_start "$velmora" "$data/basket.csv"
    e2e_wait_rows basket.csv apple
    e2e_click 141 121   # qty's sort toggle: the rules bar appears with "+ Filter"
    e2e_click 150 $row_y
    e2e_click 1150 146  # the new condition's value field (name, is), in the panel under "Filter"
    xdotool type --delay 40 'date'
    xdotool key Return
    e2e_screenshot "$shots/panels-filter-editor.png"
    e2e_click 800 500   # outside: the editor closes
    e2e_wait_table "$(printf 'date\t7\t3.1\t')"
    e2e_screenshot "$shots/panels-filter.png"
    e2e_quit
    grep -q '"date"' "$session" || e2e_die "filter not saved"
    ;;
  filter-first-click)
    printf 'name,qty,price,note\napple,3,1.25,x\nbanana,12,0.5,y\ndate,7,3.1,\n' >"$data/basket.csv"
    e2e_start "$velmora" "$data/basket.csv"
    e2e_wait_rows basket.csv apple
    e2e_click 141 121   # qty's sort toggle: the rules bar appears with "+ Filter"
    e2e_click 150 $row_y
    e2e_click 1150 146  # the new condition's value field; Enter keeps the focus there
    xdotool type --delay 40 'zzzz'
    e2e_settle_after xdotool key Return
    xdotool type --delay 40 'date'
    e2e_settle_after xdotool key Return
    e2e_click 800 500   # outside: the editor closes
    e2e_click 391 $row_y  # the edit glyph of the second pill, name = "date"
    e2e_screenshot "$shots/panels-filter-picked-row.png"
    # The first rule's remove glyph, pressed and let go in frames of their own.
    e2e_drawn_after e2e_pointer_to 1252 147
    e2e_drawn_after xdotool mousedown 1
    e2e_settle_after xdotool mouseup 1
    e2e_screenshot "$shots/panels-filter-first-click.png"
    e2e_click 800 500
    e2e_wait_table "$(printf 'date\t7\t3.1\t')"
    e2e_quit
    grep -q '"zzzz"' "$session" && e2e_die "the removed filter was saved"
    grep -q '"date"' "$session" || e2e_die "the kept filter was not saved"
    ;;
  rules)
    e2e_start "$velmora" "$items"
    e2e_wait_rows
    e2e_click 140 121   # name's sort toggle
    shift_click 205 121 # price's, as a second key
    e2e_screenshot "$shots/panels-rules-two.png"
    e2e_click 88 $row_y # the first pill's label: "name" off
    # The first pill's grip dragged onto the second pill: price, then name.
    # Each step is drawn before the next, so the drag sees every move.
    e2e_drawn_after e2e_pointer_to 48 $row_y
    e2e_drawn_after xdotool mousedown 1
    for x in 60 90 120 150 180 197; do e2e_drawn_after e2e_pointer_to $x $row_y; done
    e2e_settle_after xdotool mouseup 1
    e2e_screenshot "$shots/panels-rules-moved.png"
    e2e_drawn_after e2e_pointer_to 88 $row_y
    e2e_settle_after xdotool click 2  # middle button on the first pill, now "price": removed
    e2e_screenshot "$shots/panels-rules-removed.png"
    e2e_quit
    sorts=$(tr -d ' \n' <"$session" | grep -o 'sorts:\[[^]]*\]' || true)
    [ "$sorts" = 'sorts:[(col:(name:"name",ordinal:0,),dir:Asc,enabled:false,),]' ] ||
      e2e_die "saved sorts: $sorts"
    ;;
  scope)
    e2e_start "$velmora" "$items"
    e2e_wait_rows
    e2e_pointer_to 300 300
    xdotool key ctrl+f type --delay 40 '5'
    e2e_screenshot "$shots/panels-scope-all.png"
    e2e_click 897 $row_y  # the scope button
    e2e_screenshot "$shots/panels-scope-picker.png"
    e2e_click 1016 621    # "Select none"
    e2e_click 897 697     # "price"
    e2e_click 1000 400    # outside: the picker closes
    e2e_screenshot "$shots/panels-scope-price.png"
    e2e_quit
    scope=$(tr -d ' \n' <"$session" | grep -o 'scope:\[[^]]*\]')
    [ "$scope" = 'scope:[(name:"price",ordinal:0,),]' ] || e2e_die "saved scope: $scope"
    ;;
  goto)
    e2e_start "$velmora" "$items"
    e2e_wait_rows
    e2e_pointer_to 300 300
    xdotool key ctrl+g type --delay 40 '250'
    e2e_settle_after xdotool key Return
    e2e_screenshot "$shots/panels-goto.png"
    e2e_quit
    top=$(grep -o 'viewport_top_row: [0-9]*' "$session" | grep -o '[0-9]*$')
    # Row 250 (display row 249) is brought into view, centred.
    [ "$top" -gt 200 ] && [ "$top" -le 249 ] || e2e_die "top row after go-to: $top"
    ;;
  aggregates)
    e2e_start "$velmora" "$items"
    e2e_wait_rows
    e2e_click 180 146     # price of row 1 (0.25) ...
    shift_click 180 218   # ... to row 4 (1.00)
    e2e_screenshot "$shots/panels-agg-number.png"
    e2e_click 250 785     # Sum's value
    e2e_wait_clipboard 2.5
    e2e_click 328 785     # Average's value, shown shortened
    e2e_wait_clipboard 0.625
    e2e_click 170 785     # the group button: the switcher
    e2e_screenshot "$shots/panels-agg-switcher.png"
    e2e_click 40 666      # "Statistics": Average, Median, Std Dev, Min, Max
    e2e_screenshot "$shots/panels-agg-statistics.png"
    e2e_click 230 785     # the first slot's header: the picker
    e2e_screenshot "$shots/panels-agg-picker.png"
    e2e_click 170 516     # "MAX"
    e2e_screenshot "$shots/panels-agg-custom.png"
    e2e_click 248 785     # the first slot's value, now the largest price
    e2e_wait_clipboard 1
    e2e_quit
    ;;
  zoom)
    e2e_start "$velmora" "$items"
    e2e_wait_rows
    e2e_click 1126 785    # the zoom chevron
    e2e_screenshot "$shots/panels-zoom-popup.png"
    e2e_click 1128 "$zoom_table_y"      # "+" of the table text
    e2e_click 1128 "$zoom_interface_y"  # "+" of the interface
    e2e_screenshot "$shots/panels-zoom-bigger.png"
    e2e_quit
    prefs=$XDG_DATA_HOME/velmora/app.ron
    grep -qE 'cell_font_scale:1\.10*[,)]' "$prefs" ||
      e2e_die "table text scale: $(grep -oE 'cell_font_scale:[0-9.]*' "$prefs")"
    grep -qE 'interface_scale:1\.10*[,)]' "$prefs" ||
      e2e_die "interface scale: $(grep -oE 'interface_scale:[0-9.]*' "$prefs")"
    ;;
  *)
    e2e_die "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
