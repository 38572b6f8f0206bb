#!/usr/bin/env bash
# Opens a web build's page in headless Chromium (SwiftShader's WebGL, no GPU
# needed), served by python3 -m http.server on a free local port, and checks
# the browser console through the DevTools protocol (tools/web/cdp_run.py):
# no error, and (with --expect) a line that shows the program got where it
# should (its first frame, for example).
#
# The page starts the program on a click: smoke.sh clicks it (a real mouse
# click through the protocol) once the data has arrived.
#
# Usage: tools/web/smoke.sh [--expect TEXT] [--seconds N] [--shot FILE] [--canvas FILE]
#                          [--env NAME=VALUE]... [--pull PAGE_DIR --pull-to DIR] [--no-click]
#                          [--before-click JS]... [--report JS]... <folder> <page>
#   --seconds N how long to wait for the expected line (default 30)
#   --shot FILE a screenshot of the page at the end
#   --canvas FILE the canvas's pixels at the end, at the canvas's own size
#   --env NAME=VALUE an environment variable for the program (a capture's settings)
#   --pull PAGE_DIR --pull-to DIR copy a folder of the page's file system out at the end
#   --until-exit stop waiting once the program has ended
#   --no-click leave the page at "click to start"
#   --before-click JS a script run in the page before the click
#   --report JS print what the expression gives at the end
# Prints the console's lines; exits 0 when the check passes, 1 otherwise.
set -euo pipefail
expect="" seconds=30 shot="" canvas="" click=(--click) extra=()
while (($# > 2)); do
  case $1 in
    --expect) expect=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --shot) shot=$(realpath -m "$2"); shift 2 ;;
    --canvas) canvas=$(realpath -m "$2"); shift 2 ;;
    --env|--pull|--before-click|--report) extra+=("$1" "$2"); shift 2 ;;
    --no-click) click=(); shift ;;
    --until-exit) extra+=("$1"); shift ;;
    --pull-to) extra+=(--pull-to "$(realpath -m "$2")"); shift 2 ;;
    *) break ;;
  esac
done
(($# == 2)) || { sed -n 's/^# \{0,1\}//; 2,24p' "$0" >&2; exit 2; }
folder=$1 page=$2
# The page may carry the program's switches as its query (nightjar.html?-bmark).
[[ -f "$folder/${page%%\?*}" ]] || { echo "smoke: $folder/${page%%\?*} not found" >&2; exit 2; }

HERE=$(cd "$(dirname "$0")" && pwd)
# Debian's python, which has the websocket module (not one of a version
# manager's earlier on PATH).
PYTHON=/usr/bin/python3
log=$(mktemp)
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
  rm -f "$log"
}
trap cleanup EXIT

# A free port: the system picks one for a socket that is closed at once.
port=$("$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$PYTHON" -m http.server "$port" --bind 127.0.0.1 --directory "$folder" > "$log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  "$PYTHON" -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
  sleep 0.1
done

status=0
run_args=(--seconds "$seconds")
[[ -n "$expect" ]] && run_args+=(--expect "$expect")
[[ -n "$shot" ]] && run_args+=(--shot "$shot")
[[ -n "$canvas" ]] && run_args+=(--canvas "$canvas")
run_args+=("${click[@]}" "${extra[@]}")
"$PYTHON" "$HERE/cdp_run.py" "${run_args[@]}" "http://127.0.0.1:$port/$page" || status=1
# Requests the page made that the server could not answer.
if grep -v 'GET /favicon.ico' "$log" | grep -E '" (404|500) ' >&2; then status=1; fi
exit $status
