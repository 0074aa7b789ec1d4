#!/usr/bin/env bash
# Runs one test command on a virtual X server of its own. Tests run side by
# side; on one shared server their windows would take the keyboard focus from
# each other (a window that loses it hands its key focus back to the default
# view) and share one pointer.
set -u
dir=$(mktemp -d)
# -displayfd: the server takes the first free display number itself and
# writes it to fd 3, so parallel starts never race for one number.
# The file exists before the server starts: the loop below may look first.
: >"$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 130' INT TERM
while [ "$(wc -l < "$dir/display")" -lt 1 ]; do
    if ! kill -0 $server 2>/dev/null; then
        echo "own_x_server: Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    sleep 0.005
done
DISPLAY=":$(head -n1 "$dir/display")" "$@"
