# Waiting in the suites' shell drivers, sourced by them: within CHECK [ARGUMENTS...] runs the check every tenth of a
# second until it succeeds (status 0) or 60 seconds pass (status 1).
within() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ $tries -gt 600 ] && return 1
    sleep 0.1
  done
}
