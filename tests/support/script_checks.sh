# Checks for the shell-script tests, sourced by them. Each check prints
# "ok: <what>" or "FAILED: <what>" and counts its failures; checks_result
# ends the test with status 1 when any failed.

failures=0

check() {  # check <what> <command...>
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# The script under test ($script) refuses these arguments with status 1 and
# a message that holds the expected text.
refuses() {  # refuses <what> <expected text> <args...>
  local what=$1 text=$2 err status=0
  shift 2
  err=$("$script" "$@" 2>&1 >/dev/null) || status=$?
  check "$what" test "$status" -eq 1
  check "$what: says '$text'" grep -qF -- "$text" <<<"$err"
}

checks_result() {
  if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
