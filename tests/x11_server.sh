# SPDX-License-Identifier: MIT
# Sourced by the X11 tests: start_x11_server FOLDER starts an X server of our own and exports
# DISPLAY; its process id is in $server. It takes a display number it picks itself and tells once
# it accepts clients (xvfb-run -a guesses a free number, which races with other servers starting).
# A server that a client then still cannot reach is replaced by another.
start_x11_server() {
  local folder=$1 attempt
  for attempt in 1 2 3; do
    rm -f "$folder/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
    server=$!
    for _ in $(seq 200); do
      [[ -s $folder/display ]] && break
      sleep 0.05
    done
    export DISPLAY=":$(tr -d '[:space:]' <"$folder/display" 2>/dev/null)"
    [[ -s $folder/display ]] && timeout 10 xwininfo -root >/dev/null 2>&1 && return 0
    echo "Xvfb (attempt $attempt) cannot be reached:" >&2
    cat "$folder/xvfb.log" >&2
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
  done
  return 1
}
