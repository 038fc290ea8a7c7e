# shellcheck shell=bash
# Shared by .ci/run and the scripts it runs (`. "$(dirname "$0")/lib.sh"`):
# the one way a CI step fails, the test suites run through their presets,
# and the lines of the run's closing summary.
#
# .ci/run points KORVANE_CI_SUMMARY at a file; `record` adds a line to it,
# whichever script calls it, and .ci/run prints the summary at the end. A
# script run on its own just prints its lines.

# fail MESSAGE: stops the step, and with it the run, saying why.
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  exit 1
}

# record KIND NAME VALUES...: one tab-separated line of the summary.
#   record ctest NAME PASSED TOTAL SKIPPED
#                                    a ctest suite, counted in the total
#   record suite NAME PASSED TOTAL [SKIPPED]
#                                    a suite of another runner, shown only
#   record note TOPIC TEXT           fuzzing, builds compared, packages...
record() {
  echo "summary: $*"
  if [ -n "${KORVANE_CI_SUMMARY:-}" ]; then
    (IFS=$'\t' && printf '%s\n' "$*") >>"$KORVANE_CI_SUMMARY"
  fi
}

# record_ctest NAME LOG: records the count in ctest's closing line,
# "X% tests passed, F tests failed out of T", found in LOG. ctest counts a
# skipped test as passed; the tests it lists under "The following tests did
# not run:" are taken out of the passed ones and shown apart.
record_ctest() {
  local name=$1 log=$2 line failed total skipped
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$' "$log" | tail -n 1) ||
    fail "ctest's closing line is missing from the $name suite's output"
  total=${line##* }
  failed=${line#*passed, }
  failed=${failed%% *}
  skipped=$(awk '/^The following tests did not run:/ { listed = 1; next }
                 listed && /^\t/ { n++; next }
                 { listed = 0 }
                 END { print n + 0 }' "$log")
  record ctest "$name" "$((total - failed - skipped))" "$total" "$skipped"
}

# ctest_suite PRESET: runs the tests of a configured and built preset,
# shows their output and records their count.
ctest_suite() {
  local preset=$1 log
  log=$(mktemp)
  ctest --preset "$preset" | tee "$log" || fail "the $preset tests failed"
  record_ctest "$preset" "$log"
  rm -f "$log"
}

# preset_suite PRESET [CONFIGURE OPTIONS...]: configures, builds and tests
# a preset, and records its count.
preset_suite() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" || fail "configuring the $preset preset failed"
  cmake --build --preset "$preset" || fail "building the $preset preset failed"
  ctest_suite "$preset"
}

# print_summary: the suites, each with its passed/total (and skipped), then
# the other checks, then the total of every ctest suite as the very last
# line, "N passed, F failed".
print_summary() {
  local kind name a b c passed=0 failed=0 skipped=0
  echo "== summary"
  while IFS=$'\t' read -r kind name a b c; do
    case $kind in
      ctest)
        if ((c)); then
          printf '%-12s %s/%s passed, %s skipped\n' "$name" "$a" "$b" "$c"
        else
          printf '%-12s %s/%s passed\n' "$name" "$a" "$b"
        fi
        passed=$((passed + a))
        skipped=$((skipped + c))
        failed=$((failed + b - a - c))
        ;;
      suite)
        if ((${c:-0})); then
          printf '%-12s %s/%s passed, %s skipped (not a ctest suite: not in the total)\n' "$name" "$a" "$b" "$c"
        else
          printf '%-12s %s/%s passed (not a ctest suite: not in the total)\n' "$name" "$a" "$b"
        fi
        ;;
    esac
  done <"$KORVANE_CI_SUMMARY"
  while IFS=$'\t' read -r kind name a; do
    if [ "$kind" = note ]; then printf '%-12s %s\n' "$name" "$a"; fi
  done <"$KORVANE_CI_SUMMARY"
  if ((skipped)); then echo "$skipped tests skipped, not counted as passed (listed in their suites' output)"; fi
  echo "$passed passed, $failed failed"
}

# The README's commands for Debian 12 are each one line of the form
#   sudo apt-get install -y PACKAGES && COMMAND
# which a user types as it is, leaving out `sudo` as root. CI runs them from
# the README, so that what it runs and what the README says cannot drift.
korvane_readme="$(dirname "${BASH_SOURCE[0]}")/../README.md"

# readme_command START: prints the README's command whose COMMAND begins
# with START (there must be exactly one), as written.
readme_command() {
  local start=$1 line found=""
  while IFS= read -r line; do
    [[ $line == "sudo apt-get install -y "* && ${line#* && } == "$start"* ]] || continue
    [ -z "$found" ] || fail "README.md has two commands that begin, after their install, with: $start"
    found=$line
  done <"$korvane_readme"
  [ -n "$found" ] || fail "README.md has no command 'sudo apt-get install -y PACKAGES && $start...'"
  printf '%s\n' "$found"
}

# after_install COMMAND: what a README command does after its install.
after_install() {
  printf '%s\n' "${1#* && }"
}

# as_this_user COMMAND: the command as this user types it: as root, without
# `sudo`, as the README says.
as_this_user() {
  if [ "$(id -u)" -eq 0 ]; then printf '%s\n' "${1#sudo }"; else printf '%s\n' "$1"; fi
}

# readme_packages: every package that a README command installs, one a line.
readme_packages() {
  sed -n 's/^sudo apt-get install -y \([^&]*[^& ]\) && .*/\1/p' "$korvane_readme" | tr ' ' '\n' | sort -u
}
