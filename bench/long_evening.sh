#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The evening of long_session (New Game and card change pairs played through Qt Test's input) on
# the displays a player has: a virtual X server with openbox, as the end-to-end tests run it, and
# a headless weston; each with accessibility off and on. All on a session bus of their own, with
# the accessibility bus and its registry running and a listener registered for every event, as a
# screen reader registers: "on" is org.a11y.Status enabled and QT_LINUX_ACCESSIBILITY_ALWAYS_ON, as
# the end-to-end tests set them, "off" neither. One line per run:
#   bench/long_evening.sh BUILD_DIR [PAIRS]
#   -> x off pairs=... rss_kb_at_100=... rss_kb_at_end=... accessible=0 peak_kb=...
set -euo pipefail
session=$(cd "$1" && pwd)/bench/long_session
pairs=${2:-10000}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
wait_for() { # test, what
    for ((i = 0; i < 200; ++i)); do
        eval "$1" && return 0
        sleep 0.05
    done
    echo "$2 did not start" >&2
    exit 1
}

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
for variable in $(compgen -e | grep '^QT_' || true); do unset "$variable"; done
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION AT_SPI_BUS_ADDRESS

dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
wait_for '[ -s "$work/bus" ]' "the session bus"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

Xvfb -noreset -dpi 96 -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
    >/dev/null 2>&1 &
pids+=($!)
wait_for '[ -s "$work/display" ]' Xvfb
export DISPLAY=:$(cat "$work/display")
openbox --startup "touch $work/openbox" >/dev/null 2>&1 &
pids+=($!)
wait_for '[ -e "$work/openbox" ]' openbox
weston --backend=headless-backend.so --socket=vantresk-evening --idle-time=0 >/dev/null 2>&1 &
pids+=($!)
wait_for '[ -S "$XDG_RUNTIME_DIR/vantresk-evening" ]' weston

# The accessibility bus, its address on the X root window too, as a desktop starts it; the
# registry starts when first called.
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >/dev/null 2>&1 &
pids+=($!)
address() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' '
}
wait_for '[ -n "$(address)" ]' "the accessibility bus"
dbus-send --bus="$(address)" --print-reply --dest=org.a11y.atspi.Registry \
    /org/a11y/atspi/accessible/root org.freedesktop.DBus.Peer.Ping >/dev/null
/usr/bin/python3 "$here/listen_to_events.py" "$work/listening" >/dev/null 2>&1 &
pids+=($!)
wait_for '[ -e "$work/listening" ]' "the event listener"

set_accessibility() { # true or false
    local name
    for name in IsEnabled ScreenReaderEnabled; do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.freedesktop.DBus.Properties.Set string:org.a11y.Status "string:$name" \
            "variant:boolean:$1" >/dev/null
    done
}

for place in x weston; do
    if [ "$place" = x ]; then
        platform=(QT_QPA_PLATFORM=xcb)
    else
        platform=(-u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=vantresk-evening)
    fi
    set_accessibility false
    echo "$place off $(env "${platform[@]}" "$session" --evening "$pairs" 2>/dev/null)"
    set_accessibility true
    echo "$place on $(env "${platform[@]}" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        "$session" --evening "$pairs" 2>/dev/null)"
done
