# Sourced by the build and test scripts: times their steps for CI's closing
# note.
#
# step NAME COMMAND ARGS...: runs the command and prints how long it took;
# with VELMORA_STEP_LOG set, the line is also appended to that file. The
# command's exit status is returned.
step() {
  local name=$1 start=$SECONDS rc=0 took note=
  shift
  "$@" || rc=$?
  took=$((SECONDS - start))
  [ "$rc" -eq 0 ] || note=" (failed, exit $rc)"
  printf '%-22s %3d:%02d%s\n' "$name" $((took / 60)) $((took % 60)) "$note" |
    tee -a "${VELMORA_STEP_LOG:-/dev/null}" | sed 's/^/step: /' >&2
  return "$rc"
}
