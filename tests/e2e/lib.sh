# Helpers for the Xvfb end-to-end tests (sourced). Every process started here
# is ended by its id when the test exits.
#
# E2E_PID: the program under test; E2E_WID: its window; E2E_OUT: its stdout;
# E2E_ERR: its stderr (where VELMORA_TRACE=1 writes one line per frame).

E2E_PID=
E2E_WID=
E2E_POINTER=  # where e2e_pointer_to last put the pointer, "X Y"
E2E_TMP=$(mktemp -d)
E2E_OUT=$E2E_TMP/stdout
E2E_ERR=$E2E_TMP/stderr

E2E_READ_ONLY=()  # directories e2e_read_only made unwritable

e2e_cleanup() {
  if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
    kill "$E2E_PID" 2>/dev/null || true
    sleep 0.2
    kill -9 "$E2E_PID" 2>/dev/null || true
  fi
  local d
  for d in "${E2E_READ_ONLY[@]}"; do
    chattr -i "$d" 2>/dev/null || true
    chmod u+w "$d" 2>/dev/null || true
  done
  rm -rf "$E2E_TMP"
}

# e2e_read_only DIR...: nothing can be created in or removed from these
# directories until the test ends. Root ignores permission bits, so for root
# the directories are made immutable as well (the case is skipped where the
# file system or the container does not allow that).
e2e_read_only() {
  chmod a-w "$@"
  E2E_READ_ONLY+=("$@")
  if [ "$(id -u)" = 0 ] && ! chattr +i "$@" 2>/dev/null; then
    echo "SKIP: cannot make $* read-only for root"
    exit 77
  fi
}
trap e2e_cleanup EXIT

e2e_die() {
  echo "FAIL: $*" >&2
  if [ -s "$E2E_ERR" ]; then
    echo "--- program stderr (without the frame trace):" >&2
    grep -v '^velmora-trace' "$E2E_ERR" >&2 || true
  fi
  exit 1
}

# A fresh home and data directory, so nothing of the user's leaks in or out.
# The frame trace (the program's and the fixtures') tells the helpers below
# when an input has been drawn and when the window has gone idle.
e2e_home() {
  export HOME=$E2E_TMP/home
  export XDG_DATA_HOME=$E2E_TMP/data
  mkdir -p "$HOME" "$XDG_DATA_HOME"
  export VELMORA_TRACE=${VELMORA_TRACE:-1}
}

# For the program itself: a fresh home, `data` (a directory for the case's
# files), `session` (slot 1's session file) and the GL renderer unless one
# is asked for.
e2e_program_env() {
  e2e_home
  data=$E2E_TMP/files
  mkdir -p "$data"
  session=$XDG_DATA_HOME/velmora/session/1.ron
  export VELMORA_RENDERER=${VELMORA_RENDERER:-gl}
}

# The common start of a program test script called as CASE VELMORA SHOTS_DIR:
# sets case_name, velmora and shots, makes the screenshot folder and the
# program's environment.
e2e_program_case() {
  case_name=$1
  velmora=$2
  shots=$3
  mkdir -p "$shots"
  e2e_program_env
}

# Bounds, in seconds, on waiting for a state the next step needs. They are
# what a machine busy with other builds and tests can take, not what an idle
# one does: a wait ends as soon as its condition holds, so only a failure
# pays the bound. E2E_WINDOW_WAIT covers a start-up (renderer, fonts, the
# session); E2E_WAIT a title, the clipboard, a pixel or a trace line.
E2E_WINDOW_WAIT=${E2E_WINDOW_WAIT:-45}
E2E_WAIT=${E2E_WAIT:-30}
# Loading the 10 M-row reference file, on a machine whose cores are all busy.
E2E_BIG_LOAD_WAIT=${E2E_BIG_LOAD_WAIT:-240}

# e2e_until SECONDS COMMAND ARGS...: runs the command every 0.05 s until it
# succeeds (status 0) or SECONDS have passed (status 1). Bounded by the clock,
# not a number of tries, so a slow command does not stretch the bound.
e2e_until() {
  local end
  end=$(($(e2e_us) + $1 * 1000000))
  shift
  while :; do
    "$@" && return 0
    [ "$(e2e_us)" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# Sets E2E_WID to the program's visible window; fails while it has none.
e2e_find_window() {
  E2E_WID=$(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null | head -n1 || true)
  [ -n "$E2E_WID" ]
}

e2e_window_or_exit() { e2e_find_window || ! kill -0 "$E2E_PID" 2>/dev/null; }

# What the display showed while no window of ours appeared: for the failure
# message (the process alive or its exit status, its own windows, mapped or
# not, and the other top-level windows with their names and classes).
e2e_window_report() {
  local w own others
  if kill -0 "$E2E_PID" 2>/dev/null; then
    echo "the process $E2E_PID is alive ($(awk '{ print "state " $3 }' "/proc/$E2E_PID/stat" 2>/dev/null))"
  else
    set +e
    wait "$E2E_PID"
    echo "the process exited with status $?"
    set -e
    E2E_PID=
  fi
  echo "it traced $(e2e_trace_frames) frames"
  own=$( [ -n "$E2E_PID" ] && xdotool search --pid "$E2E_PID" 2>/dev/null || true)
  if [ -n "$own" ]; then
    for w in $own; do
      echo "its window $w: $(xwininfo -id "$w" 2>/dev/null | sed -n 's/.*Map State: //p')"
    done
  else
    echo "it has no window"
  fi
  if ! others=$(xwininfo -root -children 2>&1); then
    echo "the display $DISPLAY does not answer: $(echo "$others" | head -n 1)"
    return 0
  fi
  others=$(echo "$others" | grep -E '^ +0x' | grep -v 'has no name' || true)
  if [ -n "$others" ]; then
    echo "named windows on the display:"
    echo "$others"
  else
    echo "no named window on the display"
  fi
}

# Sets big to the 10 M-row reference file (VELMORA_BIG_FILE, else the one the
# build made, E2E_BIG_FILE), or skips the case when there is none.
e2e_big_file() {
  big=${VELMORA_BIG_FILE:-${E2E_BIG_FILE:-}}
  if [ -z "$big" ] || [ ! -r "$big" ]; then
    echo "SKIP: no reference file '$big' (set VELMORA_BIG_FILE, or build with the generator)"
    exit 77
  fi
}

# e2e_start PROGRAM ARGS...: starts it and waits for its window.
e2e_start() {
  "$@" >"$E2E_OUT" 2>"$E2E_ERR" &
  E2E_PID=$!
  E2E_POINTER=
  E2E_WID=
  local why=
  e2e_until "$E2E_WINDOW_WAIT" e2e_window_or_exit || why="no window from $1 within $E2E_WINDOW_WAIT s"
  [ -n "$why$E2E_WID" ] || why="$1 exited before showing a window"
  if [ -n "$why" ]; then
    # Not in a subshell: the report waits for the process to read its status.
    e2e_window_report >"$E2E_TMP/window-report"
    e2e_die "$why; $(paste -sd ';' "$E2E_TMP/window-report" | sed 's/;/; /g')"
  fi
  # The window shows right after the application was created: the origin
  # for e2e_sleep_until, whatever the start-up cost under load.
  E2E_START=$(date +%s.%N)
}

# Sleeps until SECONDS after the program's window appeared.
e2e_sleep_until() {
  local left
  left=$(awk -v s="$E2E_START" -v o="$1" -v n="$(date +%s.%N)" 'BEGIN { d = s + o - n; print (d > 0 ? d : 0) }')
  sleep "$left"
}

# Seconds since the program's window appeared.
e2e_elapsed() { awk -v s="$E2E_START" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - s }'; }

# e2e_wait_frame_above N SECONDS: waits for a frame number above N, prints it.
e2e_wait_frame_above() {
  local i f
  for i in $(seq 1 $(($2 * 20))); do
    f=$(e2e_frame)
    if [ -n "$f" ] && [ "$f" -gt "$1" ]; then
      echo "$f"
      return 0
    fi
    sleep 0.05
  done
  e2e_die "no frame after frame $1 within $2 s"
}

# With VELMORA_TRACE=1 the program writes one line per frame to stderr:
# the frames it has drawn so far.
e2e_trace_frames() { grep -c '^velmora-trace' "$E2E_ERR" || true; }

# The frames drawn so far: the trace's lines.
e2e_frames_drawn() { e2e_trace_frames; }

# The waits on drawing read the trace: without it there is no telling an idle
# window from a slow one.
e2e_need_trace() {
  [ "${VELMORA_TRACE:-}" = 1 ] || e2e_die "waiting on frames needs VELMORA_TRACE=1"
}

# The clock in microseconds, without starting a process.
e2e_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# Whether the program's last trace line says it went idle (velmora-idle):
# it has drawn every frame asked of it and waits for input.
e2e_idle_last() { [ "$(grep '^velmora-' "$E2E_ERR" | tail -n 1)" = velmora-idle ]; }

# e2e_wait_settled BEFORE: waits until a frame was drawn after the first
# BEFORE and the window then has nothing more to draw: the program or fixture
# says so itself (velmora-idle), however slowly a loaded machine draws. A
# window that keeps drawing (a spinner, a load) counts as settled 2 s after
# that first frame once 10 more have come. At most E2E_WAIT.
e2e_wait_settled() {
  local n now first= first_n end
  e2e_need_trace
  now=$(e2e_us)
  end=$((now + E2E_WAIT * 1000000))
  while [ "$now" -lt "$end" ]; do
    n=$(e2e_frames_drawn)
    if [ -z "$first" ] && [ "$n" -gt "$1" ]; then
      first=$now
      first_n=$n
    fi
    if [ -n "$first" ]; then
      e2e_idle_last && return 0
      [ $((now - first)) -ge 2000000 ] && [ "$n" -ge $((first_n + 10)) ] && return 0
    fi
    sleep 0.05
    now=$(e2e_us)
  done
  [ "$(e2e_frames_drawn)" -gt "$1" ] || e2e_die "no frame drawn after frame $1 within $E2E_WAIT s"
  echo "note: the window did not go idle within $E2E_WAIT s" >&2
}

# e2e_wait_quiet: waits until the window has nothing more to draw (at most
# E2E_WAIT): whatever earlier input asked for is on screen.
e2e_wait_quiet() { e2e_wait_settled $(($(e2e_frames_drawn) - 1)); }

# e2e_wait_drawn BEFORE: waits (at most 10 s) for a frame after the first
# BEFORE. Not an error when none comes: an input may change nothing.
e2e_drawn_since() { [ "$(e2e_frames_drawn)" -gt "$1" ]; }
e2e_wait_drawn() {
  e2e_need_trace
  e2e_until 10 e2e_drawn_since "$1" || echo "note: no frame after frame $1 within 10 s" >&2
}

# e2e_drawn_after COMMAND ARGS...: runs the input command, then waits for a
# frame that has seen it (e2e_wait_drawn).
e2e_drawn_after() {
  local before
  before=$(e2e_frames_drawn)
  "$@"
  e2e_wait_drawn "$before"
}

# e2e_settle_after COMMAND ARGS...: runs the input command, then waits until
# the window has drawn its effect (e2e_wait_settled).
e2e_settle_after() {
  local before
  before=$(e2e_frames_drawn)
  "$@"
  e2e_wait_settled "$before"
}

# e2e_wait_trace PATTERN: waits (at most E2E_WAIT) for a trace line matching
# the extended regular expression, e.g. 'rows=[1-9]' once rows are drawn.
e2e_has_trace() { grep -qE "^velmora-trace .*$1" "$E2E_ERR"; }
e2e_wait_trace() {
  e2e_until "$E2E_WAIT" e2e_has_trace "$1" ||
    e2e_die "no trace line matches '$1' within $E2E_WAIT s (last: $(grep '^velmora-trace' "$E2E_ERR" | tail -n 1))"
}

e2e_title() { xdotool getwindowname "$E2E_WID" 2>/dev/null || true; }

# The frame number the program reports in its title ("... | frame N | ...").
e2e_frame() { e2e_title | sed -n 's/.*| frame \([0-9]*\) |.*/\1/p'; }

e2e_title_has() { case "$(e2e_title)" in *"$1"*) return 0 ;; esac; return 1; }
e2e_title_lacks() { ! e2e_title_has "$1"; }

# Waits (at most E2E_WAIT) until the title contains TEXT.
e2e_wait_title() {
  e2e_until "$E2E_WAIT" e2e_title_has "$1" ||
    e2e_die "title never contained '$1' within $E2E_WAIT s (last: '$(e2e_title)')"
}

# Waits until the title no longer contains TEXT.
e2e_wait_title_lacks() {
  e2e_until "$E2E_WAIT" e2e_title_lacks "$1" ||
    e2e_die "title still contains '$1' after $E2E_WAIT s ('$(e2e_title)')"
}

# Without a window manager the keyboard follows the pointer (PointerRoot), so
# keys go wherever the pointer is: keep it over the window.
e2e_pointer_to() {
  E2E_POINTER="$1 $2"
  xdotool mousemove --window "$E2E_WID" "$1" "$2"
}

e2e_key() {
  e2e_pointer_to 300 300
  xdotool key --delay 30 "$@"
}

# e2e_holding KEY COMMAND ARGS...: holds KEY (a modifier) down while the
# input command runs, each step in a frame of its own, so the window sees the
# key held when the command's input comes.
e2e_holding() {
  local key=$1
  shift
  e2e_drawn_after xdotool keydown "$key"
  e2e_settle_after "$@"
  e2e_drawn_after xdotool keyup "$key"
}

# Moves there, waits for the frame that saw the pointer arrive (widgets that
# react to hovering decide on it), clicks and waits for the click's effect.
e2e_click() {
  if [ "$E2E_POINTER" != "$1 $2" ]; then
    e2e_drawn_after e2e_pointer_to "$1" "$2"
  fi
  e2e_settle_after xdotool click 1
}

# The clipboard's text, empty when it holds none.
# e2e_expect_prefs FILE TEXT...: the stored preferences record in FILE holds
# every given field text.
e2e_expect_prefs() {
  local store=$1 want
  shift
  for want in "$@"; do
    grep -q "$want" "$store" || e2e_die "$want not in the stored preferences: $(cat "$store")"
  done
}

e2e_clipboard() { timeout 2 xclip -o -selection clipboard 2>/dev/null || true; }

e2e_copy_all() {
  e2e_key ctrl+a
  e2e_key ctrl+c
}

# e2e_wait_table EXPECTED [X Y]: copies the whole table until it reads
# EXPECTED, clicking at (X, Y) first each time when given.
e2e_table_is() {
  [ $# -ge 3 ] && e2e_click "$2" "$3"
  e2e_copy_all
  e2e_clipboard_is "$1"
}
e2e_wait_table() {
  E2E_GOT=
  e2e_until "$E2E_WAIT" e2e_table_is "$@" || e2e_die "table copies as '$E2E_GOT', expected '$1'"
}

# Waits (at most E2E_WAIT) until the clipboard holds TEXT.
e2e_clipboard_is() {
  E2E_GOT=$(e2e_clipboard)
  [ "$E2E_GOT" = "$1" ]
}
e2e_wait_clipboard() {
  E2E_GOT=
  e2e_until "$E2E_WAIT" e2e_clipboard_is "$1" ||
    e2e_die "clipboard is '$E2E_GOT', expected '$1'"
}

e2e_screenshot() {
  e2e_wait_quiet
  import -window root "$1" || e2e_die "screenshot $1 failed"
  echo "screenshot: $1"
}

# e2e_pixel FILE X Y: the pixel's colour as "R G B" (0-255).
e2e_pixel() {
  convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}

# e2e_poll_pixel FILE X Y is|not COLOUR: takes screenshots into FILE until
# the pixel at (X, Y) is (or is no longer) COLOUR ("R G B"); at most E2E_WAIT.
e2e_pixel_test() {
  import -window root "$1" || e2e_die "screenshot $1 failed"
  E2E_GOT=$(e2e_pixel "$1" "$2" "$3")
  if [ "$4" = is ]; then [ "$E2E_GOT" = "$5" ]; else [ "$E2E_GOT" != "$5" ]; fi
}
e2e_poll_pixel() {
  E2E_GOT=
  e2e_until "$E2E_WAIT" e2e_pixel_test "$@" && return 0
  if [ "$4" = is ]; then e2e_die "pixel ($2, $3) is $E2E_GOT, expected $5"; fi
  e2e_die "pixel ($2, $3) stayed $5"
}

# e2e_wait_pixel FILE X Y WANT / e2e_wait_pixel_change FILE X Y BEFORE
e2e_wait_pixel() { e2e_poll_pixel "$1" "$2" "$3" is "$4"; }
e2e_wait_pixel_change() { e2e_poll_pixel "$1" "$2" "$3" not "$4"; }

# e2e_wait_last_trace PATTERN [SECONDS]: waits (at most SECONDS, E2E_WAIT by
# default) until the latest frame's trace line matches, e.g. 'load=done' once
# the active tab has loaded.
e2e_last_trace_is() { grep '^velmora-trace' "$E2E_ERR" | tail -n 1 | grep -qE "$1"; }
e2e_wait_last_trace() {
  e2e_until "${2:-$E2E_WAIT}" e2e_last_trace_is "$1" ||
    e2e_die "the last trace line does not match '$1' within ${2:-$E2E_WAIT} s: $(grep '^velmora-trace' "$E2E_ERR" | tail -n 1)"
}

# e2e_wait_cpu_idle SECONDS: waits until the program has used next to no CPU
# (at most 1% of a core) for 3 s: its background jobs are done and it draws
# nothing. After SECONDS it goes on, saying so: for measurements that must
# not wait for ever on a machine too busy to finish the jobs.
e2e_wait_cpu_idle() {
  local end hz ticks
  hz=$(getconf CLK_TCK)
  end=$(($(e2e_us) + $1 * 1000000))
  while [ "$(e2e_us)" -lt "$end" ]; do
    ticks=$(e2e_cpu_ticks)
    sleep 3
    [ $(($(e2e_cpu_ticks) - ticks)) -le $((hz * 3 / 100)) ] && return 0
  done
  echo "note: the program was still busy after $1 s" >&2
}

# User plus system time of the program, in clock ticks (/proc/PID/stat).
e2e_cpu_ticks() {
  local stat
  stat=$(cat "/proc/$E2E_PID/stat")
  stat=${stat##*) }  # fields after the command name, which may hold spaces
  set -- $stat
  echo $(( ${12} + ${13} ))
}

# Ctrl+Q, and the program ends with status 0.
e2e_quit() {
  e2e_key ctrl+q
  e2e_wait_exit 0
}

# e2e_wait_exit STATUS: waits (at most E2E_WAIT) for the program to end with
# that exit status.
e2e_exited() { ! kill -0 "$E2E_PID" 2>/dev/null; }
e2e_wait_exit() {
  local rc
  e2e_until "$E2E_WAIT" e2e_exited || e2e_die "program did not exit within $E2E_WAIT s"
  set +e
  wait "$E2E_PID"
  rc=$?
  set -e
  E2E_PID=
  [ "$rc" = "$1" ] || e2e_die "exit status $rc, expected $1"
}
