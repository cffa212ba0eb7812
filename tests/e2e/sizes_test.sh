#!/usr/bin/env bash
# End-to-end checks of sizes and scales under Xvfb (1280x800). Usage:
# sizes_test.sh CASE VELMORA SHOTS_DIR
#   ui-size-drag    dragging Settings > UI Size 48 points to the right gives 148%,
#                   although the scale it sets is applied under the pointer
#   widths-scale    widths fitted at UI 200 % and Text 150 %, then UI 100 % and
#                   five Ctrl+Minus: the grid is drawn as a fresh start at those
#                   scales draws it (headers on one line, dates whole)
#   widths-zoom     from a fresh home, Ctrl+= four times (Text 140 %) fits the
#                   widths to that size's own font: the grid is drawn as after
#                   going on to 150 % and back (headers whole, amounts grouped)
#   scroll-bar      a long file in a window made narrower: the columns end where
#                   the vertical scroll bar begins, no horizontal bar is drawn
#   filter-between, filter-between-200  the filter editor's "between" row at
#                   UI 100 % and 200 %: a click on the left part of "Add" adds
#                   the range rule
#   overflow-hover  a number shown as ### offers its value as a hover text
#   cmdline-restored  a command-line path the restored session already shows
#                   opens a tab of its own
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"
store=$XDG_DATA_HOME/velmora/app.ron

# write_prefs UI TEXT: the stored preferences the next start reads.
write_prefs() {
  mkdir -p "$(dirname "$store")"
  printf '{\n    "velm_prefs": "(theme:Dark,density:Compact,interface_scale:%s,cell_font_scale:%s)",\n}\n' \
    "$1" "$2" >"$store"
}

# prefs_field NAME: the stored value of a preference.
prefs_field() { grep -oE "$1:[0-9.]*" "$store" | head -n 1 | cut -d: -f2; }

# Waits until the active tab has loaded and drawn rows.
wait_rows() {
  e2e_wait_title "Velmora — $1"
  e2e_wait_last_trace 'rows=[1-9][0-9]* load=done'
}

# area_diff A B W H X Y: pixels that differ between the same area of two
# screenshots (by more than FUZZ, 0 % by default).
area_diff() {
  convert "$1" -crop "${3}x${4}+${5}+${6}" +repage "$E2E_TMP/a.png"
  convert "$2" -crop "${3}x${4}+${5}+${6}" +repage "$E2E_TMP/b.png"
  compare -metric AE -fuzz "${FUZZ:-0}%" "$E2E_TMP/a.png" "$E2E_TMP/b.png" null: 2>&1 || true
}

# count_colour FILE X Y W H R G B: pixels of exactly that colour in the area.
count_colour() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -fill black +opaque "rgb($6,$7,$8)" \
    -fill white -opaque "rgb($6,$7,$8)" -format '%[fx:round(mean*w*h)]' info:
}

# dated.csv: dates, versions, amounts and a long note, 200 rows.
dated=$data/dated.csv
awk 'BEGIN { print "date,version,amount,note"
  for (i = 1; i <= 200; i++)
    printf "2006-04-%02d 12:%02d,%d.%d.%d,%.2f,%s\n", i % 28 + 1, i % 60, i % 3, i % 10, i % 7,
      i * 12.5, substr("the quick brown fox jumps over the lazy dog again and again", 1, 20 + i % 40) }' >"$dated"

case "$case_name" in
  ui-size-drag)
    e2e_start "$velmora" "$dated"
    wait_rows dated.csv
    e2e_click 133 13  # Settings
    e2e_screenshot "$shots/sizes-ui-size-before.png"
    # 48 points to the right in steps of 4, each drawn (and its scale applied)
    # before the next.
    e2e_drawn_after e2e_pointer_to 180 79
    e2e_drawn_after xdotool mousedown 1
    for x in $(seq 184 4 228); do e2e_drawn_after e2e_pointer_to "$x" 79; done
    e2e_settle_after xdotool mouseup 1
    e2e_screenshot "$shots/sizes-ui-size-dragged.png"
    e2e_key Escape
    e2e_quit
    got=$(prefs_field interface_scale)
    awk -v s="$got" 'BEGIN { exit !(s > 1.465 && s < 1.495) }' ||
      e2e_die "UI Size after a 48-point drag: $got, expected 1.48"
    ;;

  widths-scale)
    write_prefs 2.0 1.5
    e2e_start "$velmora" "$dated"
    wait_rows dated.csv
    e2e_screenshot "$shots/sizes-widths-200-150.png"
    e2e_click 266 26  # Settings, at 200 %
    # Ctrl+click on UI Size types a value; Ctrl held in frames of its own.
    e2e_drawn_after e2e_pointer_to 376 158
    e2e_drawn_after xdotool keydown ctrl
    e2e_settle_after xdotool click 1
    e2e_drawn_after xdotool keyup ctrl
    xdotool type --delay 60 100
    e2e_settle_after xdotool key Return
    e2e_click 1000 400  # outside the menu, right of the columns: it closes
    for _ in 1 2 3 4 5; do e2e_settle_after e2e_key ctrl+minus; done
    e2e_screenshot "$shots/sizes-widths-round-trip.png"
    e2e_quit
    ui=$(prefs_field interface_scale)
    text=$(prefs_field cell_font_scale)
    [ "$ui" = 1.0 ] || e2e_die "UI Size not back at 100 %: $ui (Text $text)"
    # The same file and scales from a fresh start: fitted once, at these scales.
    e2e_start "$velmora"
    wait_rows dated.csv
    e2e_sleep_until 7  # past the auto-typed notice of the first load
    e2e_screenshot "$shots/sizes-widths-fresh.png"
    e2e_quit
    # The grid area (the bars above and the status bar below left out).
    diff=$(FUZZ=8 area_diff "$shots/sizes-widths-round-trip.png" "$shots/sizes-widths-fresh.png" \
      1280 560 0 150)
    [ "${diff%%.*}" -lt 2000 ] 2>/dev/null ||
      e2e_die "the grid at Text $text differs from a fresh start in $diff pixels"
    ;;

  widths-zoom)
    awk 'BEGIN { print "city,amount,code"
      for (i = 1; i <= 40; i++) printf "%s,%.2f,c%d\n", (i % 2 ? "Lyon" : "Oslo"), 2254258.25 - i, i }' \
      >"$data/cities.csv"
    e2e_start "$velmora" "$data/cities.csv"
    wait_rows cities.csv
    for _ in 1 2 3 4; do e2e_settle_after e2e_key ctrl+equal; done
    e2e_pointer_to 1000 700
    e2e_screenshot "$shots/sizes-widths-zoom-140.png"
    e2e_settle_after e2e_key ctrl+equal
    e2e_settle_after e2e_key ctrl+minus
    e2e_pointer_to 1000 700
    e2e_screenshot "$shots/sizes-widths-zoom-back.png"
    e2e_quit
    text=$(prefs_field cell_font_scale)
    awk -v s="$text" 'BEGIN { exit !(s > 1.399 && s < 1.401) }' || e2e_die "Text size is $text, not 1.4"
    diff=$(FUZZ=8 area_diff "$shots/sizes-widths-zoom-140.png" "$shots/sizes-widths-zoom-back.png" \
      1280 560 0 100)
    [ "${diff%%.*}" -lt 200 ] 2>/dev/null ||
      e2e_die "the grid after four Ctrl+= differs from 150 % and back in $diff pixels"
    ;;

  scroll-bar)
    # A long note takes all the width the other columns leave.
    awk 'BEGIN { print "id,note"; for (i = 1; i <= 300; i++) {
      s = ""; for (k = 0; k < 40 + i % 15; k++) s = s "word" k " "; printf "%d,%s\n", i, s } }' \
      >"$data/notes.csv"
    e2e_start "$velmora" "$data/notes.csv"
    wait_rows notes.csv
    # A narrower window: the widths are fitted again once it has settled, to
    # the loaded table's gutter.
    e2e_settle_after xdotool windowsize "$E2E_WID" 1200 800
    e2e_pointer_to 600 400
    e2e_screenshot "$shots/sizes-scroll-bar.png"
    e2e_quit
    # The vertical bar's grab is drawn at the right edge; a horizontal bar
    # would run along the bottom of the table, just above the status bar.
    grab=$(e2e_pixel "$shots/sizes-scroll-bar.png" 1194 140)
    [ "$grab" != "$(e2e_pixel "$shots/sizes-scroll-bar.png" 1194 400)" ] ||
      e2e_die "no vertical scroll bar grab at the right edge"
    n=$(count_colour "$shots/sizes-scroll-bar.png" 40 757 1130 13 $grab)
    [ "$n" -lt 100 ] || e2e_die "a horizontal scroll bar is drawn ($n pixels of its grab)"
    ;;

  filter-between | filter-between-200)
    # Panel coordinates at 100 %; at 200 % every point is doubled, the panel
    # right-aligned under "Filter" as at 100 %.
    k=1
    if [ "$case_name" = filter-between-200 ]; then
      k=2
      write_prefs 2.0 1.0
    fi
    px() { echo $((1280 - k * (1280 - $1))); }
    py() { echo $((k * $1)); }
    e2e_start "$velmora" "$dated"
    wait_rows dated.csv
    e2e_click "$(px 1228)" "$(py 51)"   # Filter
    e2e_click "$(px 900)" "$(py 146)"   # the new row's column list ...
    e2e_click "$(px 903)" "$(py 228)"   # ... amount
    e2e_click "$(px 1030)" "$(py 146)"  # the operator list, scrolled to "between"
    e2e_drawn_after e2e_pointer_to "$(px 1040)" "$(py 250)"
    e2e_settle_after xdotool click 5
    e2e_settle_after xdotool click 5
    e2e_screenshot "$shots/sizes-$case_name-ops.png"
    e2e_click "$(px 1030)" "$(py 238)"
    e2e_click "$(px 1110)" "$(py 146)"  # min
    xdotool type --delay 60 10
    e2e_click "$(px 1190)" "$(py 146)"  # max
    xdotool type --delay 60 100
    e2e_screenshot "$shots/sizes-$case_name.png"
    e2e_click "$(px 1215)" "$(py 146)"  # the left part of "Add"
    e2e_screenshot "$shots/sizes-$case_name-added.png"
    e2e_key Escape
    e2e_quit
    tr -d ' \n' <"$session" | grep -q 'filters:\[(col:(name:"amount",ordinal:0,),op:Between,value:Range(10.0,100.0)' ||
      e2e_die "no between rule saved: $(tr -d ' \n' <"$session" | grep -o 'filters:[^]]*')"
    ;;

  overflow-hover)
    # The first 10000 rows (the width sample) hold one digit, the last one
    # twelve; sorted so that it comes first, in a column set to 8 digits.
    awk 'BEGIN { print "n,label"; for (i = 0; i < 10000; i++) printf "%d,r%05d\n", i % 10, i
      print "123456789012,big" }' >"$data/n.csv"
    mkdir -p "$(dirname "$session")"
    cat >"$session" <<RON
(version: 7, tabs: [(path: "$data/n.csv",
  sorts: [(col: (name: "n", ordinal: 0), dir: Desc, enabled: true)], filters: [], group_by: [],
  collapsed: [], heat: [], hidden_cols: [], col_order: [],
  wrap_cols: [], col_widths: [(col: (name: "n", ordinal: 0), ch: 8.0, source: Manual)],
  row_lines: 0, uniform_height: false, viewport_top_row: 0,
  search: (open: false, mode: Find, query: "", case_sensitive: false, regex: false,
           by_row: false, scope: [], goto_input: ""),
  size: None, mtime: None, col_agg_group: [], col_type: [])], active: 0)
RON
    e2e_start "$velmora"
    wait_rows n.csv
    e2e_sleep_until 7  # past the auto-typed notice
    e2e_pointer_to 600 400
    e2e_screenshot "$shots/sizes-overflow-before.png"
    e2e_drawn_after e2e_pointer_to 80 147  # the first row's number, shown as ###
    sleep 1.5
    # A still pointer does not yet get the frame that shows a hover text:
    # one point of movement brings it.
    e2e_drawn_after e2e_pointer_to 81 147
    e2e_screenshot "$shots/sizes-overflow-hover.png"
    e2e_quit
    diff=$(area_diff "$shots/sizes-overflow-before.png" "$shots/sizes-overflow-hover.png" \
      300 80 85 150)
    [ "${diff%%.*}" -gt 300 ] 2>/dev/null || e2e_die "no hover text beside the ### cell ($diff pixels changed)"
    ;;

  cmdline-restored)
    e2e_start "$velmora" "$dated"
    wait_rows dated.csv
    e2e_quit
    # The session brings dated.csv back, and the command line names it again.
    e2e_start "$velmora" "$dated"
    wait_rows dated.csv
    e2e_screenshot "$shots/sizes-cmdline-restored.png"
    e2e_quit
    n=$(grep -c "path: \"$dated\"" "$session" || true)
    [ "$n" = 2 ] || e2e_die "the session holds $n tabs of dated.csv: $(cat "$session")"
    ;;

  *) e2e_die "unknown case $case_name" ;;
esac
echo "ok: $case_name"
