# Sourced by the test command and CI: names each phase as it starts and
# keeps its time, so that a run ends with where its minutes went.
#   phase NAME     ends the phase before (if any) and starts NAME
#   phases_report  ends the last phase and prints each phase's time
# The times also go to $MORVA_PHASES_FILE when it is set, one
# "SECONDS<TAB>NAME" line a phase, for scripts/time-tests.sh.

phases_names=()
phases_starts=()

phase() {
  phases_names+=("$1")
  phases_starts+=("$SECONDS")
  echo "== $1 =="
}

phases_report() {
  local i end seconds
  echo "== phases =="
  for i in "${!phases_names[@]}"; do
    end=${phases_starts[$((i + 1))]:-$SECONDS}
    seconds=$((end - phases_starts[i]))
    printf '%4d:%02d  %s\n' $((seconds / 60)) $((seconds % 60)) "${phases_names[$i]}"
    if [ -n "${MORVA_PHASES_FILE:-}" ]; then
      printf '%d\t%s\n' "$seconds" "${phases_names[$i]}" >>"$MORVA_PHASES_FILE"
    fi
  done
  printf '%4d:%02d  in all\n' $((SECONDS / 60)) $((SECONDS % 60))
}
