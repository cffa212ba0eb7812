#!/usr/bin/env bash
# End-to-end checks of keyboard steps and pointer targets in the grid under
# Xvfb (1280x800). Usage: nav_test.sh CASE VELMORA SHOTS_DIR
#   down-step  Down past the bottom row scrolls the view by one row, not a page
#   handle     dragging the selection handle two rows down moves the selection
#   pinned     on a pinned group header, Next pages the cards, a click on a
#              value copies it, and a click elsewhere on it collapses the group
#   pinned-target  in a view grouped on two levels, Go to row, a search jump
#              and Ctrl+Home bring their row in below the two pinned headers,
#              where it shows: it is the row right under them
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"

# Grid geometry at 1280x800 (as in grid_test.sh): the first body row's
# centre and the height of a row.
row0_y=147
row_h=24
row_y() { echo $((row0_y + $1 * row_h)); }

# The number in a copied cell such as "n17".
copied_number() { e2e_clipboard | tr -dc '0-9'; }

# Waits until the clipboard holds something other than TEXT.
clipboard_not() { E2E_GOT=$(e2e_clipboard) && [ -n "$E2E_GOT" ] && [ "$E2E_GOT" != "$1" ]; }
wait_clipboard_not() {
  e2e_until "$E2E_WAIT" clipboard_not "$1" || e2e_die "the clipboard still holds '$1'"
}

# A file of 300 rows "i,ni,price": the row-number gutter is as wide in every case.
rows_file() {
  echo 'id,name,price'
  for i in $(seq 1 300); do echo "$i,n$i,$i.25"; done
}
# Columns of that file: id, name and price cells.
id_x=60
name_x=120
price_x=190

# accent_middle FILE Y: the middle x of the accent-coloured run (the
# selection handle) along row Y of the screenshot, between x 20 and 140.
accent_middle() {
  convert "$1" -crop 120x1+20+"$2" +repage -depth 8 txt:- |
    awk -F'[,: ]+' '/#66D9EF/ { if (!n++) first = $1; last = $1 }
      END { if (n) print 20 + int((first + last) / 2) }'
}

case "$case_name" in
  down-step)
    rows_file >"$data/steps.csv"
    e2e_start "$velmora" "$data/steps.csv"
    e2e_wait_title "steps.csv"
    e2e_wait_last_trace 'rows=[1-9].* load=done'
    mid_y=$(row_y 8)
    e2e_click $name_x "$(row_y 0)"
    e2e_key ctrl+c
    e2e_wait_clipboard n1
    # Thirty steps take the cursor well below the rows the body shows at first.
    for i in $(seq 1 30); do e2e_key Down; done
    e2e_wait_quiet
    e2e_key ctrl+c
    e2e_wait_clipboard n31
    e2e_screenshot "$shots/nav-down-step-bottom.png"
    # Which row lies under a fixed point of the body now: one the cursor
    # passed, not the cursor's row put at the top by a page jump.
    e2e_click $name_x "$mid_y"
    e2e_key ctrl+c
    wait_clipboard_not n31
    under=$(copied_number)
    [ -n "$under" ] && [ "$under" -lt 31 ] || e2e_die "row under the body's middle is '$under'"
    # Back down to the row just past the bottom one: the view moves by one row.
    for i in $(seq "$under" 31); do e2e_key Down; done
    e2e_wait_quiet
    e2e_key ctrl+c
    e2e_wait_clipboard n32
    e2e_screenshot "$shots/nav-down-step-one-more.png"
    e2e_click $name_x "$mid_y"
    e2e_key ctrl+c
    e2e_wait_clipboard "n$((under + 1))"
    e2e_quit
    ;;

  handle)
    rows_file >"$data/handle.csv"
    e2e_start "$velmora" "$data/handle.csv"
    e2e_wait_title "handle.csv"
    e2e_wait_last_trace 'rows=[1-9].* load=done'
    # Rows 2-3, columns id to price: the cursor stays on row 2's id cell,
    # where the handle sits in the cell's top-left corner, 5.5 points in.
    e2e_click $id_x "$(row_y 1)"
    e2e_holding shift e2e_click $price_x "$(row_y 2)"
    e2e_key ctrl+c
    e2e_wait_clipboard $'2\tn2\t2.25\n3\tn3\t3.25'
    e2e_screenshot "$shots/nav-handle-before.png"
    hy=$(($(row_y 1) - row_h / 2 + 5))
    hx=$(accent_middle "$shots/nav-handle-before.png" $hy)
    [ -n "$hx" ] || e2e_die "no selection handle drawn on row 2"
    e2e_drawn_after e2e_pointer_to $hx $hy
    e2e_drawn_after xdotool mousedown 1
    for dy in 6 12 18 24 30 36 42 48; do
      e2e_drawn_after e2e_pointer_to $hx $((hy + dy))
    done
    e2e_screenshot "$shots/nav-handle-dragging.png"
    e2e_settle_after xdotool mouseup 1
    e2e_key ctrl+c
    e2e_wait_clipboard $'4\tn4\t4.25\n5\tn5\t5.25'
    e2e_screenshot "$shots/nav-handle-moved.png"
    e2e_quit
    ;;

  pinned)
    {
      echo 'id,part,a,b,c,d'
      for i in $(seq 1 400); do
        if [ "$i" -le 200 ]; then p=north; else p=south; fi
        echo "$i,$p,$((i % 7)),$((i % 11)),$((i % 13)),$((i % 17))"
      done
    } >"$data/parts.csv"
    e2e_start "$velmora" "$data/parts.csv"
    e2e_wait_title "parts.csv"
    e2e_wait_last_trace 'rows=[1-9].* load=done'
    # Group by "part" from the rules toolbar's menu (as in rules_test.sh).
    e2e_click 1140 51
    e2e_click 1120 110
    e2e_click 640 650
    # Every column selected: a card per column, more than the band holds.
    e2e_click $name_x "$(row_y 3)"
    e2e_key ctrl+a
    # Scrolled down a little, the "north" header is pinned over the first row.
    e2e_pointer_to 640 500
    for i in $(seq 1 8); do e2e_drawn_after xdotool click 5; done
    e2e_screenshot "$shots/nav-pinned-cards.png"
    band_rgb="75 64 92"  # a group header's band: Palette 2 and 16 mixed 3:1
    pinned_y=$row0_y
    next_y=$((row0_y + row_h))
    [ "$(e2e_pixel "$shots/nav-pinned-cards.png" 1100 $pinned_y)" = "$band_rgb" ] ||
      e2e_die "no pinned header at the top"
    # Next, at the band's right end, pages the cards: the "id" card comes
    # first, its Sum (1 + ... + 200) where the "part" card was.
    e2e_click 1261 $pinned_y
    e2e_screenshot "$shots/nav-pinned-next.png"
    e2e_click 420 $pinned_y
    e2e_wait_clipboard "20,100"
    after=$shots/nav-pinned-after-value.png
    e2e_screenshot "$after"
    [ "$(e2e_pixel "$after" 1100 $next_y)" != "$band_rgb" ] ||
      e2e_die "the group collapsed on a click on a card"
    # Elsewhere on the pinned header a click collapses the group: "south"'s
    # header comes right under it.
    e2e_click 640 $pinned_y
    e2e_wait_pixel "$shots/nav-pinned-collapsed.png" 1100 $next_y "$band_rgb"
    echo "screenshot: $shots/nav-pinned-collapsed.png"
    e2e_quit
    ;;

  pinned-target)
    # part p0 for ids 1..150, p1 after; sub s0 to s5, 50 ids each.
    {
      echo 'part,sub,id,name'
      for i in $(seq 1 300); do echo "p$(((i - 1) / 150)),s$(((i - 1) / 50)),$i,n$i"; done
    } >"$data/levels.csv"
    mkdir -p "$(dirname "$session")"
    cat >"$session" <<RON
(version: 7, tabs: [(path: "$data/levels.csv", sorts: [], filters: [],
  group_by: [(col: (name: "part", ordinal: 0), enabled: true),
             (col: (name: "sub", ordinal: 0), enabled: true)],
  collapsed: [], heat: [], hidden_cols: [], col_order: [], wrap_cols: [],
  col_widths: [], row_lines: 0, uniform_height: false, viewport_top_row: 0,
  search: (open: false, mode: Find, query: "", case_sensitive: false, regex: false,
           by_row: false, scope: [], goto_input: ""),
  size: None, mtime: None, col_agg_group: [], col_type: [])], active: 0)
RON
    e2e_start "$velmora"
    e2e_wait_title "levels.csv"
    e2e_wait_last_trace 'rows=[1-9].* load=done'
    e2e_wait_quiet
    # The first row below the two pinned headers (p0 and its s-group): row
    # slot 2 of the body. Its name cell copied says which row shows there.
    below_pinned=$(row_y 2)
    name_at_below_pinned() {
      e2e_click "$pinned_name_x" "$below_pinned"
      e2e_key ctrl+c
      e2e_wait_clipboard "$1"
    }
    pinned_name_x=235
    # Go to row 134 from the end of the table: the row comes in from above.
    e2e_key ctrl+End
    e2e_wait_quiet
    e2e_pointer_to 300 300
    xdotool key ctrl+g type --delay 40 '134'
    e2e_settle_after xdotool key Return
    e2e_screenshot "$shots/nav-pinned-target-goto.png"
    name_at_below_pinned n134
    # A search jump to n134 from the end of the table.
    e2e_key Escape
    e2e_key ctrl+End
    e2e_wait_quiet
    e2e_pointer_to 300 300
    xdotool key ctrl+f type --delay 40 'n134'
    e2e_wait_quiet
    e2e_settle_after xdotool key Return
    e2e_screenshot "$shots/nav-pinned-target-search.png"
    name_at_below_pinned n134
    # Ctrl+Home: the first row of the table, under its two header rows.
    e2e_key Escape
    e2e_key ctrl+End
    e2e_wait_quiet
    e2e_key ctrl+Home
    e2e_wait_quiet
    e2e_screenshot "$shots/nav-pinned-target-home.png"
    name_at_below_pinned n1
    e2e_quit
    ;;

  *)
    e2e_die "unknown case $case_name"
    ;;
esac
