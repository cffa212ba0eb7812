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
  # The frame trace tells the helpers below when an input has been drawn.
  export VELMORA_TRACE=${VELMORA_TRACE:-1}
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
  E2E_POINTER=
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

# The frames drawn so far: the program's traced frames (VELMORA_TRACE=1),
# else the number in the title of a fixture that shows "| frame N |".
e2e_frames_drawn() {
  if [ "${VELMORA_TRACE:-}" = 1 ]; then
    e2e_trace_frames
  else
    e2e_frame
  fi
}

# The clock in microseconds, without starting a process.
e2e_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# e2e_wait_settled BEFORE: waits until a frame was drawn after the first
# BEFORE, and then none for 0.3 s: the window has drawn what the input asked
# for and gone idle (it draws nothing while idle). A window that keeps
# drawing (a spinner, a load) counts as settled 1 s after that first frame.
# At most 10 s.
e2e_wait_settled() {
  local n last=-1 now since first= end
  now=$(e2e_us)
  since=$now
  end=$((now + 10000000))
  while [ "$now" -lt "$end" ]; do
    n=$(e2e_frames_drawn)
    if [ -z "$first" ] && [ "$n" -gt "$1" ]; then first=$now; fi
    if [ "$n" != "$last" ]; then
      since=$now
      last=$n
    fi
    if [ -n "$first" ]; then
      [ $((now - since)) -ge 300000 ] && return 0
      [ $((now - first)) -ge 1000000 ] && return 0
    fi
    sleep 0.05
    now=$(e2e_us)
  done
  [ "$(e2e_frames_drawn)" -gt "$1" ] || e2e_die "no frame drawn after frame $1"
}

# e2e_wait_quiet: waits until no frame has been drawn for 0.3 s (at most
# 10 s): whatever earlier input asked for is on screen.
e2e_wait_quiet() { e2e_wait_settled $(($(e2e_frames_drawn) - 1)); }

# e2e_wait_drawn BEFORE: waits (at most 3 s) for a frame after the first
# BEFORE. Not an error when none comes: an input may change nothing.
e2e_wait_drawn() {
  local end
  end=$(($(e2e_us) + 3000000))
  while [ "$(e2e_us)" -lt "$end" ]; do
    [ "$(e2e_frames_drawn)" -gt "$1" ] && return 0
    sleep 0.02
  done
  return 0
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
e2e_pointer_to() {
  E2E_POINTER="$1 $2"
  xdotool mousemove --window "$E2E_WID" "$1" "$2"
}

e2e_key() {
  e2e_pointer_to 300 300
  xdotool key --delay 30 "$@"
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
  e2e_wait_quiet
  import -window root "$1" || e2e_die "screenshot $1 failed"
  echo "screenshot: $1"
}

# e2e_pixel FILE X Y: the pixel's colour as "R G B" (0-255).
e2e_pixel() {
  convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}

# e2e_poll_pixel FILE X Y is|not COLOUR: takes screenshots into FILE until
# the pixel at (X, Y) is (or is no longer) COLOUR ("R G B"); at most 10 s.
e2e_poll_pixel() {
  local i got=
  for i in $(seq 1 50); do
    import -window root "$1" || e2e_die "screenshot $1 failed"
    got=$(e2e_pixel "$1" "$2" "$3")
    if [ "$4" = is ]; then [ "$got" = "$5" ] && return 0; else [ "$got" != "$5" ] && return 0; fi
    sleep 0.2
  done
  if [ "$4" = is ]; then e2e_die "pixel ($2, $3) is $got, expected $5"; fi
  e2e_die "pixel ($2, $3) stayed $5"
}

# e2e_wait_pixel FILE X Y WANT / e2e_wait_pixel_change FILE X Y BEFORE
e2e_wait_pixel() { e2e_poll_pixel "$1" "$2" "$3" is "$4"; }
e2e_wait_pixel_change() { e2e_poll_pixel "$1" "$2" "$3" not "$4"; }

# e2e_wait_last_trace PATTERN: waits (at most 30 s) until the latest frame's
# trace line matches, e.g. 'load=done' once the active tab has loaded.
e2e_wait_last_trace() {
  local i
  for i in $(seq 1 150); do
    grep '^velmora-trace' "$E2E_ERR" | tail -n 1 | grep -qE "$1" && return 0
    sleep 0.2
  done
  e2e_die "the last trace line does not match '$1': $(grep '^velmora-trace' "$E2E_ERR" | tail -n 1)"
}

# e2e_wait_loaded SECONDS: waits until the latest frame's trace line says
# the active tab has loaded (load=done), at most SECONDS.
e2e_wait_loaded() {
  local i
  for i in $(seq 1 $(($1 * 2))); do
    tail -n 1 "$E2E_ERR" | grep -q 'load=done' && return 0
    sleep 0.5
  done
  e2e_die "the file did not finish loading within $1 s"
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
