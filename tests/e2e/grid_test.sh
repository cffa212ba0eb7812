#!/usr/bin/env bash
# End-to-end checks of the grid in the real program under Xvfb (1280x800).
# Usage: grid_test.sh CASE VELMORA SHOTS_DIR
#   sort        a click on a header's sort toggle sorts (the copied rows prove the order)
#   rect-copy   a selected rectangle copies as tab-separated text exactly
#   parse-error a malformed file raises the parse-error dialog; Retry, Ignore and Cancel
#   ragged      a file with rows longer than the header shows the notice
#   ragged-grouped  groups A-E of 400 rows restored grouped with B collapsed and
#               the view at the end: the notice's "row 803" (in C) selects that
#               row and scrolls it to the middle, though half a view above it
#               lies in collapsed B
#   disk        a file rewritten on disk shows the banner and Reload shows the new rows;
#               a deleted file shows "deleted" and keeps its rows
#   big         the 10 M-row reference file scrolls while it loads and Ctrl+End reaches its last row
#   busy-banner sorting the reference file by its comment column shows "Sorting…" while
#               the pointer and keys stay still, and the banner goes once sorted
#   late-fraction  50,000 whole numbers and 10.5 on row 50,001, typed after the load: the
#               rows around it look exactly as in a file whose first row has a fraction
#               ("10.5", "37.0"), not as whole numbers ("10", "37")
#   late-text   ids read as numbers until an "x" on row 20,001 turns the column to text, also
#               when that row's name is not UTF-8 and the load reads on with Ignore: the
#               first rows look exactly as in a file whose row 2 is "x" (the ids drawn, not
#               an empty column)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"

# Geometry of the grid at 1280x800 with the default fonts: the header row's
# centre, the first body row's centre and the height of a row.
header_y=121
row0_y=147
row_h=24
gutter_x=20
# Columns of the three-column fixture below: name and price cells, price's sort toggle.
name_x=110
price_x=180
price_sort_x=200

row_y() { echo $((row0_y + $1 * row_h)); }

# The reference file's "comment" sort toggle, and the box of the busy
# banner's label (at the pane's top left, where the banner takes the
# header's place; the header holds no text there).
comment_sort_x=960
label_box=70x20+30+112
# label_pixels FILE: how many pixels of the label's text colour the box holds.
label_pixels() {
  convert "$1" -crop "$label_box" +repage -fuzz 25% -fill white -opaque '#E6E6DF' \
    -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:
}
banner_shown() {
  import -window root "$shots/grid-busy-banner.png" || return 1
  [ "$(label_pixels "$shots/grid-busy-banner.png")" -gt 15 ]
}
banner_gone() {
  import -window root "$shots/grid-busy-sorted.png" || return 1
  [ "$(label_pixels "$shots/grid-busy-sorted.png")" -le 15 ]
}

# late_fraction_file FILE FIRST: id 1..50020 and v = 10 + id mod 90, row 1's v
# FIRST, row 50,001's v 10.5. The reader's first batch sees only whole numbers,
# so v is read as text and typed as numbers once the load ends.
late_fraction_file() {
  awk -v first="$2" 'BEGIN { print "id,v"
    for (i = 1; i <= 50020; i++) print i "," (i == 1 ? first : i == 50001 ? "10.5" : 10 + i % 90) }' >"$1"
}

# late_fraction_shot FILE SHOT: the grid's rows around row 50,001 of FILE,
# once its load, typing and width scans are done, cropped to the body of the
# two columns (the header's auto-typed outline and the bars left out).
late_fraction_shot() {
  settled_shot "$1" "$2" 'load=done' 50001
  convert "$2" -crop 300x600+0+140 +repage "${2%.png}-body.png"
}

# settled_shot FILE SHOT LOADED [ROW]: a screenshot of FILE's grid once the
# trace matches LOADED and the typing and width scans are done, scrolled to
# ROW when given (the window's session is removed after it, so the next
# start restores no tab of this one). Set answer_parse_error to a click's
# "X Y" to answer the parse-error dialog with it on the way.
answer_parse_error=
settled_shot() {
  e2e_start "$velmora" "$1"
  e2e_wait_title "$(basename "$1")"
  if [ -n "$answer_parse_error" ]; then
    e2e_wait_last_trace 'load=parse_error'
    e2e_click $answer_parse_error
  fi
  e2e_wait_last_trace "$3"
  e2e_wait_cpu_idle 60
  e2e_pointer_to 600 400
  if [ $# -ge 4 ]; then
    xdotool key ctrl+g type --delay 40 "$4"
    e2e_settle_after xdotool key Return
    e2e_wait_cpu_idle 20
  fi
  e2e_screenshot "$2"
  e2e_quit
  rm -rf "$XDG_DATA_HOME/velmora"
}

# same_pixels A B WHAT: fails unless the two images are identical.
same_pixels() {
  local differ
  differ=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ "$differ" = 0 ] || e2e_die "$3 ($differ pixels differ: $1, $2)"
}

# late_text_file FILE ROW ID [NAME]: ids 0..30000 with names long enough
# that row 20,001 lies past the reader's first batch; row ROW holds ID (and
# NAME), their escapes (\xff) read as bytes.
late_text_file() {
  python3 - "$@" <<'PY'
import sys
path, row = sys.argv[1], int(sys.argv[2])
def raw(s):
    return s.encode("latin-1").decode("unicode_escape").encode("latin-1")
with open(path, "wb") as f:
    f.write(b"id,name\n")
    for i in range(30001):
        name = b"name-number-%d" % i
        if i + 1 == row:
            f.write(raw(sys.argv[3]) + b"," + (raw(sys.argv[4]) if len(sys.argv) > 4 else name) + b"\n")
        else:
            f.write(b"%d,%s\n" % (i, name))
PY
}

# The grid body below row 2 (rows 3 on), gutter and both columns.
late_text_body() { convert "$1" -crop 300x560+0+183 +repage "${1%.png}-body.png"; }


case "$case_name" in
  sort)
    printf 'id,name,price\n1,pear,2.25\n2,apple,1.5\n3,plum,0.75\n' >"$data/fruit.csv"
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "fruit.csv"
    e2e_wait_table $'1\tpear\t2.25\n2\tapple\t1.5\n3\tplum\t0.75'
    # The sort toggle sits at the right end of the "price" header.
    e2e_click "$price_sort_x" "$header_y"
    e2e_wait_table $'3\tplum\t0.75\n2\tapple\t1.5\n1\tpear\t2.25'
    e2e_screenshot "$shots/grid-sorted.png"
    e2e_click "$price_sort_x" "$header_y"
    e2e_wait_table $'1\tpear\t2.25\n2\tapple\t1.5\n3\tplum\t0.75'
    e2e_quit
    ;;
  rect-copy)
    printf 'id,name,price\n1,pear,2.25\n2,apple,1.5\n3,plum,0.75\n' >"$data/fruit.csv"
    e2e_start "$velmora" "$data/fruit.csv"
    e2e_wait_title "fruit.csv"
    e2e_wait_table $'1\tpear\t2.25\n2\tapple\t1.5\n3\tplum\t0.75'
    e2e_click "$name_x" "$(row_y 0)"
    e2e_holding shift e2e_click "$price_x" "$(row_y 1)"
    e2e_key ctrl+c
    e2e_wait_clipboard $'pear\t2.25\napple\t1.5'
    e2e_screenshot "$shots/grid-rect-selected.png"
    e2e_quit
    ;;
  parse-error | parse-cancel)
    # Valid UTF-8 for the first chunks, then a value that is not.
    python3 -c '
import sys
head = "a,b\n" + "".join(f"{i},row{i}\n" for i in range(40000))
tail = "".join(f"{i},x\n" for i in range(40001, 40100))
sys.stdout.buffer.write(head.encode() + b"40000,bad\xff\xfe\n" + tail.encode())
' >"$data/bad.csv"
    e2e_start "$velmora" "$data/bad.csv"
    e2e_wait_title "bad.csv"
    e2e_wait_last_trace 'load=parse_error'
    e2e_screenshot "$shots/grid-$case_name-dialog.png"
    if [ "$case_name" = parse-error ]; then
      # Retry meets the same value again and asks again; Ignore reads on to the end.
      e2e_click 493 457  # "Retry"
      e2e_wait_last_trace 'load=parse_error'
      e2e_click 543 457  # "Ignore"
      e2e_wait_last_trace 'load=done'
      e2e_key ctrl+End
      e2e_key ctrl+c
      e2e_wait_clipboard x
    else
      # Escape cancels: the load stops and the rows read so far stay.
      e2e_settle_after e2e_key Escape
      e2e_wait_last_trace 'load=(done|failed)'
      e2e_key ctrl+End
      e2e_key ctrl+c
      # The last cell is one of the rows read before the error; a loaded
      # machine may take a few frames to copy it.
      copied_row() {
        E2E_GOT=$(e2e_clipboard)
        case "$E2E_GOT" in row*) return 0 ;; esac
        return 1
      }
      e2e_until "$E2E_WAIT" copied_row || e2e_die "last cell after Cancel is '$E2E_GOT'"
    fi
    e2e_screenshot "$shots/grid-$case_name-after.png"
    e2e_quit
    ;;
  ragged)
    printf 'a,b\n1,2\n3,4,5\n6,7\n8,9,10,11\n' >"$data/rag.csv"
    e2e_start "$velmora" "$data/rag.csv"
    e2e_wait_title "rag.csv"
    e2e_wait_last_trace 'rows=[1-9][0-9]* load=done'
    e2e_screenshot "$shots/grid-ragged-notice.png"
    # The notice's link "row 4" selects that row and closes the notice.
    e2e_click 565 394
    e2e_key ctrl+c
    e2e_wait_clipboard $'8\t9\t10\t11'
    e2e_quit
    ;;
  ragged-grouped)
    awk 'BEGIN { print "g,v"; split("A B C D E", n, " ")
      for (i = 0; i < 2000; i++) {
        extra = (i == 249 || i == 802 || i == 899 || i == 1699) ? ",x" : ""
        printf "%s,%d%s\n", n[int(i / 400) + 1], i + 1, extra } }' >"$data/groups.csv"
    mkdir -p "$(dirname "$session")"
    cat >"$session" <<RON
(version: 7, tabs: [(path: "$data/groups.csv", sorts: [], filters: [],
  group_by: [(col: (name: "g", ordinal: 0), enabled: true)], collapsed: [["B"]], heat: [],
  hidden_cols: [], col_order: [], wrap_cols: [], col_widths: [], row_lines: 0,
  uniform_height: false, viewport_top_row: 99999,
  search: (open: false, mode: Find, query: "", case_sensitive: false, regex: false,
    by_row: false, scope: [], goto_input: ""),
  size: None, mtime: None, col_agg_group: [], col_type: [])], active: 0)
RON
    e2e_start "$velmora"
    e2e_wait_last_trace 'load=done'
    e2e_wait_quiet
    e2e_screenshot "$shots/grid-ragged-grouped-notice.png"
    e2e_click 588 377  # "row 803" in "row 250, row 803, row 900, +1 more"
    e2e_wait_quiet
    e2e_screenshot "$shots/grid-ragged-grouped-jumped.png"
    e2e_key ctrl+c
    e2e_wait_clipboard $'C\t803\tx'
    e2e_quit
    # Display rows: A's header and rows, B's header, C's header, then C's
    # rows; row 803 is display row 405, the view of about 24 rows put it in
    # its middle. Without the scroll the view stayed at the end (1580).
    top=$(grep -o 'viewport_top_row: [0-9]*' "$session" | grep -o '[0-9]*$')
    [ "$top" -ge 385 ] && [ "$top" -le 400 ] || e2e_die "the view's top row is $top, not about 393"
    ;;
  disk)
    printf 'id,name\n1,a\n2,b\n' >"$data/disk.csv"
    e2e_start "$velmora" "$data/disk.csv"
    e2e_wait_title "disk.csv"
    e2e_wait_table $'1\ta\n2\tb'
    # The banner pushes the grid down: wait until the first row's selected
    # "name" cell no longer shows where it was.
    e2e_wait_quiet
    import -window root "$shots/grid-changed-on-disk.png"
    cell_rgb=$(e2e_pixel "$shots/grid-changed-on-disk.png" $name_x "$(row_y 0)")
    printf 'id,name\n1,new\n2,rows\n3,here\n' >"$data/disk.csv"
    e2e_wait_pixel_change "$shots/grid-changed-on-disk.png" $name_x "$(row_y 0)" "$cell_rgb"
    e2e_screenshot "$shots/grid-changed-on-disk.png"
    e2e_click 187 121  # "Reload" in the banner
    e2e_wait_table $'1\tnew\n2\trows\n3\there'
    e2e_settle_after rm "$data/disk.csv"
    e2e_screenshot "$shots/grid-deleted.png"
    e2e_wait_table $'1\tnew\n2\trows\n3\there'
    e2e_quit
    ;;
  big)
    e2e_big_file
    last=$(tail -n 1 "$big" | cut -d, -f1)
    e2e_start "$velmora" "$big"
    e2e_wait_title "$(basename "$big")"
    # Scroll while the file loads, each notch seen by a frame.
    e2e_pointer_to 400 400
    for i in $(seq 1 10); do e2e_drawn_after xdotool click 5; done
    e2e_screenshot "$shots/grid-big-loading.png"
    # Once every row is in, Ctrl+End reaches the last one.
    e2e_wait_last_trace 'load=done' "$E2E_BIG_LOAD_WAIT"
    last_id_copied() {
      e2e_key ctrl+End
      e2e_key Home
      e2e_key ctrl+c
      e2e_clipboard_is "$last"
    }
    e2e_until "$E2E_WAIT" last_id_copied || e2e_die "the last row's id copies as '$E2E_GOT', expected '$last'"
    e2e_screenshot "$shots/grid-big-end.png"
    e2e_quit
    ;;
  busy-banner)
    e2e_big_file
    # On two cores: with all of an idle machine's cores the sort can end a
    # few hundred ms after the banner is due, too soon for a screenshot poll
    # to see it. Two cores keep it on screen for seconds.
    cores=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
    e2e_start taskset -c "$cores" "$velmora" "$big"
    e2e_wait_title "$(basename "$big")"
    e2e_wait_last_trace 'load=done' "$E2E_BIG_LOAD_WAIT"
    e2e_wait_cpu_idle 90  # the end-of-load jobs
    e2e_screenshot "$shots/grid-busy-before.png"
    [ "$(label_pixels "$shots/grid-busy-before.png")" -le 15 ] ||
      e2e_die "the banner's label box is not empty before the sort"
    # The 30 s auto-save wakes the loop and draws a frame, banner and all:
    # start right after one, so the next is far off.
    save_count() { grep -c '^velmora-save' "$E2E_ERR" || true; }
    saves=$(save_count)
    saved_again() { [ "$(save_count)" -gt "$saves" ]; }
    e2e_until 40 saved_again || e2e_die "no auto-save within 40 s"
    saves=$(save_count)
    e2e_drawn_after e2e_pointer_to "$comment_sort_x" "$header_y"
    # The pointer leaves for an empty spot at once, where no tooltip waits to
    # be shown: the click's frames are over well before the banner is due.
    lines=$(wc -l <"$E2E_ERR")
    xdotool click 1 sleep 0.05 mousemove --window "$E2E_WID" 1100 600
    clicked=$(e2e_us)
    # Nothing moves from here on: only the program can ask for the banner's frame.
    e2e_until 10 banner_shown || e2e_die "no busy banner within 10 s of the sort click"
    echo "banner seen $((($(e2e_us) - clicked) / 1000)) ms after the click: $shots/grid-busy-banner.png"
    tail -n +$((lines + 1)) "$E2E_ERR" | head -n 6
    [ "$(save_count)" = "$saves" ] ||
      e2e_die "a save woke the loop before the banner was seen: no telling whether it asked for its frame"
    e2e_until 240 banner_gone || e2e_die "the banner still shows 240 s after the sort click"
    echo "screenshot: $shots/grid-busy-sorted.png"
    e2e_quit
    ;;
  late-fraction)
    late_fraction_file "$data/late.csv" 11
    late_fraction_file "$data/early.csv" 11.5
    late_fraction_shot "$data/late.csv" "$shots/grid-late-fraction.png"
    late_fraction_shot "$data/early.csv" "$shots/grid-early-fraction.png"
    same_pixels "$shots/grid-late-fraction-body.png" "$shots/grid-early-fraction-body.png" \
      "rows 49,977..50,001 differ from those of a file typed with its fraction"
    ;;
  late-text)
    late_text_file "$data/early.csv" 2 x
    late_text_file "$data/late.csv" 20001 x
    # The x turns the column to text, then the name's bytes raise the dialog.
    late_text_file "$data/lossy.csv" 20001 x 'name-\xff-20000'
    settled_shot "$data/early.csv" "$shots/grid-early-text.png" 'load=done'
    settled_shot "$data/late.csv" "$shots/grid-late-text.png" 'load=done'
    answer_parse_error='543 457'  # "Ignore"
    settled_shot "$data/lossy.csv" "$shots/grid-lossy-text.png" 'load=done'
    answer_parse_error=
    for shot in early late lossy; do late_text_body "$shots/grid-$shot-text.png"; done
    same_pixels "$shots/grid-late-text-body.png" "$shots/grid-early-text-body.png" \
      "the rows of a column turned to text on row 20,001 differ from those of one text from row 2"
    same_pixels "$shots/grid-lossy-text-body.png" "$shots/grid-early-text-body.png" \
      "the rows of a column read on with Ignore differ from those of one text from row 2"
    ;;
  *)
    e2e_die "unknown case $case_name"
    ;;
esac
