# Helpers for the Xvfb end-to-end tests (sourced). Every process started here
# is ended by its id when the test exits.
#
# E2E_PID: the program under test; E2E_WID: its window; E2E_OUT: its stdout;
# E2E_ERR: its stderr (where VELMORA_TRACE=1 writes one line per frame).

E2E_PID=
E2E_WID=
E2E_TMP=$(mktemp -d)
E2E_OUT=$E2E_TMP/stdout
E2E_ERR=$E2E_TMP/stderr

e2e_cleanup() {
  if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
    kill "$E2E_PID" 2>/dev/null || true
    sleep 0.2
    kill -9 "$E2E_PID" 2>/dev/null || true
  fi
  rm -rf "$E2E_TMP"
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
e2e_home() {
  export HOME=$E2E_TMP/home
  export XDG_DATA_HOME=$E2E_TMP/data
  mkdir -p "$HOME" "$XDG_DATA_HOME"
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

# e2e_start PROGRAM ARGS...: starts it and waits for its window.
e2e_start() {
  "$@" >"$E2E_OUT" 2>"$E2E_ERR" &
  E2E_PID=$!
  local i
  for i in $(seq 1 100); do
    E2E_WID=$(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null | head -n1 || true)
    if [ -n "$E2E_WID" ]; then
      # The window shows right after the application was created: the origin
      # for e2e_sleep_until, whatever the start-up cost under load.
      E2E_START=$(date +%s.%N)
      return 0
    fi
    kill -0 "$E2E_PID" 2>/dev/null || e2e_die "$1 exited before showing a window"
    sleep 0.1
  done
  e2e_die "no window from $1"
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

# The frames drawn so far: the number in the title of a fixture that shows
# "| frame N |", else the program's traced frames.
e2e_frames_drawn() {
  local f
  f=$(e2e_frame)
  if [ -n "$f" ]; then echo "$f"; else e2e_trace_frames; fi
}

# e2e_wait_settled BEFORE: waits until a frame was drawn after the first
# BEFORE, and then none for 0.3 s: the window has drawn what the input asked
# for and gone idle (it draws nothing while idle). At most 20 s.
e2e_wait_settled() {
  local i n last= quiet=0
  for i in $(seq 1 100); do
    n=$(e2e_frames_drawn)
    if [ "$n" -gt "$1" ] && [ "$n" = "$last" ]; then
      quiet=$((quiet + 1))
      [ "$quiet" -ge 3 ] && return 0
    else
      quiet=0
    fi
    last=$n
    sleep 0.1
  done
  [ "$(e2e_frames_drawn)" -gt "$1" ] || e2e_die "no frame drawn after frame $1"
}

# e2e_settle_after COMMAND ARGS...: runs the input command, then waits until
# the window has drawn its effect (e2e_wait_settled).
e2e_settle_after() {
  local before
  before=$(e2e_frames_drawn)
  "$@"
  e2e_wait_settled "$before"
}

# e2e_wait_trace PATTERN: waits (at most 20 s) for a trace line matching the
# extended regular expression, e.g. 'rows=[1-9]' once rows are drawn.
e2e_wait_trace() {
  local i
  for i in $(seq 1 100); do
    grep -qE "^velmora-trace .*$1" "$E2E_ERR" && return 0
    sleep 0.2
  done
  e2e_die "no trace line matches '$1'"
}

e2e_title() { xdotool getwindowname "$E2E_WID" 2>/dev/null || true; }

# The frame number the program reports in its title ("... | frame N | ...").
e2e_frame() { e2e_title | sed -n 's/.*| frame \([0-9]*\) |.*/\1/p'; }

e2e_wait_title() {
  local i
  for i in $(seq 1 100); do
    case "$(e2e_title)" in *"$1"*) return 0 ;; esac
    sleep 0.1
  done
  e2e_die "title never contained '$1' (last: '$(e2e_title)')"
}

# Waits until the title no longer contains TEXT.
e2e_wait_title_lacks() {
  local i
  for i in $(seq 1 100); do
    case "$(e2e_title)" in *"$1"*) sleep 0.1 ;; *) return 0 ;; esac
  done
  e2e_die "title still contains '$1' ('$(e2e_title)')"
}

# Without a window manager the keyboard follows the pointer (PointerRoot), so
# keys go wherever the pointer is: keep it over the window.
e2e_pointer_to() { xdotool mousemove --window "$E2E_WID" "$1" "$2"; }

e2e_key() {
  e2e_pointer_to 300 300
  xdotool key --delay 30 "$@"
}

e2e_click() {
  e2e_pointer_to "$1" "$2"
  sleep 0.1
  xdotool click 1
  sleep 0.2
}

# The clipboard's text, empty when it holds none.
e2e_clipboard() { timeout 2 xclip -o -selection clipboard 2>/dev/null || true; }

e2e_copy_all() {
  e2e_key ctrl+a
  e2e_key ctrl+c
}

# e2e_wait_table EXPECTED [X Y]: copies the whole table until it reads
# EXPECTED, clicking at (X, Y) first each time when given.
e2e_wait_table() {
  local i got=
  for i in $(seq 1 30); do
    [ $# -ge 3 ] && e2e_click "$2" "$3"
    e2e_copy_all
    got=$(e2e_clipboard)
    [ "$got" = "$1" ] && return 0
    sleep 0.2
  done
  e2e_die "table copies as '$got', expected '$1'"
}

e2e_wait_clipboard() {
  local i got=
  for i in $(seq 1 50); do
    got=$(e2e_clipboard)
    [ "$got" = "$1" ] && return 0
    sleep 0.1
  done
  e2e_die "clipboard is '$got', expected '$1'"
}

e2e_screenshot() {
  sleep 0.3
  import -window root "$1" || e2e_die "screenshot $1 failed"
  echo "screenshot: $1"
}

# e2e_pixel FILE X Y: the pixel's colour as "R G B" (0-255).
e2e_pixel() {
  convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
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

e2e_wait_exit() {
  local want=$1 i rc
  for i in $(seq 1 100); do
    if ! kill -0 "$E2E_PID" 2>/dev/null; then
      set +e
      wait "$E2E_PID"
      rc=$?
      set -e
      E2E_PID=
      [ "$rc" = "$want" ] || e2e_die "exit status $rc, expected $want"
      return 0
    fi
    sleep 0.1
  done
  e2e_die "program did not exit"
}
