#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X display with a window manager, played with simulated clicks and
# closed the way a user closes a window, while its standard output is closed, /dev/full, a pipe
# whose reader has gone, and a pipe read as the game goes on. Each time the game must go on, exit
# with status 0 and write nothing of its own to standard error; through the live pipe each card
# change must arrive at once, as one well-formed line.
#
# Usage: broken_output_e2e.sh PROGRAM. Exits 77, which CTest counts as skipped, where a tool it
# needs is missing; ./scripts/test installs them all.
set -euo pipefail

program=$(realpath "$1")
for tool in Xvfb openbox xdotool wmctrl; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (./scripts/test installs it)"
        exit 77
    fi
done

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

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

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

# A 36 x 48 picture in one shade of grey ($2, an octal byte), as a 24-bit BMP.
bmp() {
    local size=$((36 * 48 * 3))
    {
        printf 'BM'
        le $((54 + size)) 4; le 0 4; le 54 4
        le 40 4; le 36 4; le 48 4; le 1 2; le 24 2; le 0 4; le "$size" 4
        le 2835 4; le 2835 4; le 0 4; le 0 4
        head -c "$size" /dev/zero | tr '\0' "\\$2"
    } >"$1"
}
le() {
    local i
    for ((i = 0; i < $2; i++)); do
        printf "\\x$(printf %02x $(($1 >> 8 * i & 255)))"
    done
}

mkdir -p "$work/game/card"
bmp "$work/game/card/cover.bmp" 100
bmp "$work/face.bmp" 346
for mark in S H C D; do
    for number in {1..13}; do
        cp "$work/face.bmp" "$work/game/card/$mark$number.bmp"
    done
done

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
helpers+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
# A window manager, so that a close request is what a user's click on the close button sends.
openbox >"$work/openbox.log" 2>&1 &
helpers+=($!)
wait_for 10 wmctrl -m || fail "openbox did not start: $(cat "$work/openbox.log")"

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Where the controls are, inside the window, with the 36 x 48 cards above (from a screenshot).
new_game=(57 205)
card_change=(57 160)
box_x=(0 16 95 174 253 332)
box_y=129
# The boxes ticked before each card change.
rounds=("1 3" "2" "4 5")
card="\['[SHCD]', (1[0-3]|[1-9])\]"
trace_line="^\[($card, ){4}$card\]$"

# Clicks at ($1, $2) in the window of the game being played.
click() {
    xdotool mousemove --sync --window "$window" "$1" "$2" click 1 2>/dev/null ||
        fail "$output: the window has gone during play; standard error: $(cat "$err")"
}

# The five cards of a trace line, one a line.
cards_of() { grep -oE "\['[SHCD]', [0-9]+\]" <<<"$1"; }

# Plays one game with standard output set up as $1 says, then closes the window.
play() {
    local output=$1 err="$work/$1.err" live pid round line previous="" drawn=0 status=0 i
    local -a now before
    case $output in
        closed) (cd "$work/game" && exec "$program" >&-) 2>"$err" & pid=$! ;;
        full) (cd "$work/game" && exec "$program" >/dev/full) 2>"$err" & pid=$! ;;
        broken)
            mkfifo "$work/broken"
            # Meets the program's open of the pipe, then goes before the first line is written.
            (exec 3<"$work/broken") &
            local reader=$!
            (cd "$work/game" && exec "$program" >"$work/broken") 2>"$err" &
            pid=$!
            wait "$reader"
            ;;
        live)
            mkfifo "$work/live"
            (cd "$work/game" && exec "$program" >"$work/live") 2>"$err" &
            pid=$!
            exec {live}<"$work/live"
            ;;
    esac

    window=$(timeout 30 xdotool search --sync --onlyvisible --limit 1 --name '^Vantresk$') ||
        fail "$output: no window"
    click "${new_game[@]}"
    for round in "${rounds[@]}"; do
        for i in $round; do
            click "${box_x[$i]}" "$box_y"
        done
        click "${card_change[@]}"
        if [ "$output" != live ]; then
            sleep 1.5 # the change's one-second pause
            continue
        fi
        read -r -t 10 -u "$live" line || fail "live: no line within 10 s of a card change"
        kill -0 "$pid" 2>/dev/null || fail "live: the program ended during play"
        [[ $line =~ $trace_line ]] || fail "live: malformed line: $line"
        if [ -n "$previous" ]; then
            mapfile -t now < <(cards_of "$line")
            mapfile -t before < <(cards_of "$previous")
            for i in 1 2 3 4 5; do
                if [[ " $round " == *" $i "* ]]; then
                    [ "${now[i - 1]}" == "${before[i - 1]}" ] || drawn=1
                elif [ "${now[i - 1]}" != "${before[i - 1]}" ]; then
                    fail "live: position $i changed without its box ticked: $previous -> $line"
                fi
            done
        fi
        previous=$line
    done

    wmctrl -i -c "$window"
    wait_for 20 ended "$pid" || {
        kill "$pid"
        fail "$output: still running 20 s after the close request"
    }
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "$output: exit status $status; standard error: $(cat "$err")"
    if [ "$output" == live ]; then
        line=$(cat <&"$live")
        exec {live}<&-
        [ -z "$line" ] || fail "live: more lines than card changes: $line"
        [ "$drawn" -eq 1 ] || fail "live: no ticked card was ever replaced"
    fi
    # Qt's notes about the platform are Qt's; anything else on standard error is not allowed.
    if grep -vE '^(qt\.qpa\.|QStandardPaths: )' "$err" >"$work/unexpected"; then
        fail "$output: wrote to standard error: $(cat "$work/unexpected")"
    fi
    echo "ok: standard output $output"
}

for output in closed full broken live; do
    play "$output"
done
