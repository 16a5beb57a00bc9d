# shellcheck shell=bash
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the end-to-end tests: a private Xvfb with openbox, so that a close request is what a
# user's click on the close button sends, a work folder, and the helpers both tests wait with.
# The sourcing script defines fail().

# need_tools TOOL...: exits 77, which CTest counts as skipped, where one of them is missing.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (./scripts/test installs it)"
            exit 77
        fi
    done
}

work=$(mktemp -d)
helpers=()
cleanup() {
    local pid
    for pid in "${helpers[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Runs the command until it succeeds, for at most $1 seconds.
wait_for() {
    local tenths=$(($1 * 10))
    shift
    until "$@" >/dev/null 2>&1; do
        ((tenths-- > 0)) || return 1
        sleep 0.1
    done
}

# Whether process $1, a child of this script, has exited (a zombie until it is waited for).
ended() { [[ ! -e /proc/$1/stat || $(cat "/proc/$1/stat") =~ ^[0-9]+\ \(.*\)\ [ZX] ]]; }

# Starts the X server and the window manager, and points Qt at them.
start_x_session() {
    # At 96 dpi, the density of a desktop at 100 %: Qt 5 scales by the physical density where the
    # desktop sets no Xft.dpi, and Xvfb's own is 100.
    Xvfb -dpi 96 -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
        2>"$work/xvfb.log" &
    helpers+=($!)
    wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    openbox >"$work/openbox.log" 2>&1 &
    helpers+=($!)
    wait_for 10 wmctrl -m || fail "openbox did not start: $(cat "$work/openbox.log")"

    export QT_QPA_PLATFORM=xcb
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}
