#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X display with a window manager, played with the keyboard alone:
# Ctrl+N deals, Tab moves from box to box and on to the buttons, Space ticks a box and presses
# card change, and each change writes its trace line. Played left to right, with -reverse, and at
# scale factor 2, where the window must still open wholly on the 1280 x 1024 screen.
#
# Usage: keyboard_e2e.sh PROGRAM CARD_FOLDER_PARENT. Exits 77, which CTest counts as skipped,
# where a tool it needs is missing; ./scripts/test installs them all.
set -euo pipefail

program=$(realpath "$1")
game=$(realpath "$2")
# shellcheck source=tests/x_session.sh
. "$(dirname "$0")/x_session.sh"
need_tools Xvfb openbox xdotool wmctrl xwininfo

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

start_x_session

card="\['[SHCD]', (1[0-3]|[1-9])\]"
trace_line="^\[($card, ){4}$card\]$"

# Presses keys in the game's window, which has the keyboard focus.
keys() {
    kill -0 "$pid" 2>/dev/null || fail "$run: the program ended during play"
    xdotool key --delay 50 "$@"
}

# Whether the game has written at least $1 trace lines.
lines_out() { [ "$(wc -l <"$out")" -ge "$1" ]; }

# Waits for trace line $1 and prints it.
line() {
    wait_for 10 lines_out "$1" ||
        fail "$run: no trace line $1 within 10 s; standard error: $(cat "$err")"
    local text
    text=$(sed -n "$1p" "$out")
    [[ $text =~ $trace_line ]] || fail "$run: malformed line: $text"
    echo "$text"
}

# The five cards of a trace line, one a line.
cards_of() { grep -oE "\['[SHCD]', [0-9]+\]" <<<"$1"; }

# Fails unless the positions other than those listed in $3 are the same in lines $1 and $2.
kept() {
    local -a before now
    local i
    mapfile -t before < <(cards_of "$1")
    mapfile -t now < <(cards_of "$2")
    for i in 1 2 3 4 5; do
        [[ " $3 " == *" $i "* ]] && continue
        [ "${before[i - 1]}" == "${now[i - 1]}" ] ||
            fail "$run: position $i changed without its box ticked: $1 -> $2"
    done
}

# Plays one game, the program started with the arguments given, its run named by $run.
play() {
    out="$work/out" err="$work/err"
    : >"$out"
    (cd "$game" && exec "$program" "$@" >"$out") 2>"$err" &
    pid=$!
    local window status=0 dealt changed before again round
    window=$(timeout 30 xdotool search --sync --onlyvisible --limit 1 --name '^Vantresk$') ||
        fail "$run: no window"
    # The window's inside as the X server has it (xdotool's figures include part of the frame).
    local x y width height
    read -r x y width height < <(xwininfo -id "$window" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
    ((x >= 0 && y >= 0 && x + width <= 1280 && y + height <= 1024)) ||
        fail "$run: the window is not wholly on the screen: ${width}x$height at $x,$y"
    xdotool windowactivate --sync "$window"

    # The focus starts on box 1; card change is five Tabs on. Nothing ticked: the dealt hand.
    keys ctrl+n Tab Tab Tab Tab Tab space
    dealt=$(line 1)

    # Back to box 1 and tick it, on to box 3 and tick it, on to card change and press it. The
    # ticked cards are drawn again, so they may come back; three rounds make that near certain
    # to show as a change at least once.
    changed=0
    for round in 2 3 4; do
        keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space Tab Tab space Tab Tab Tab space
        before=$(line $((round - 1)))
        again=$(line "$round")
        kept "$before" "$again" "1 3"
        [ "$again" == "$before" ] || changed=1
    done
    [ "$changed" -eq 1 ] || fail "$run: three changes of boxes 1 and 3 changed nothing"

    # On past New Game into the message box, type, and Tab out again to box 1: had the box kept
    # the Tab, the Space would go into it rather than tick box 1. Then a new deal by Ctrl+N and
    # one more change.
    keys Tab Tab x Tab space Tab Tab Tab Tab Tab space
    before=$(line 4)
    again=$(line 5)
    kept "$before" "$again" "1"
    keys ctrl+n space
    before=$again
    again=$(line 6)
    [ "$again" != "$before" ] || fail "$run: Ctrl+N dealt the same hand again: $again"

    wmctrl -i -c "$window"
    wait_for 20 ended "$pid" || {
        kill "$pid"
        fail "$run: still running 20 s after the close request"
    }
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "$run: exit status $status; standard error: $(cat "$err")"
    [ "$(wc -l <"$out")" -eq 6 ] || fail "$run: $(wc -l <"$out") trace lines for 6 card changes"
    echo "ok: $run, $dealt -> $again"
}

run="left to right" play
run="-reverse" play -reverse
run="scale factor 2" QT_SCALE_FACTOR=2 play
