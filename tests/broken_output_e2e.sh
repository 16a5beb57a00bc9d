#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X display with a window manager, played with simulated clicks and
# closed the way a user closes a window, while its standard output is closed, /dev/full, a pipe
# whose reader has gone, and a pipe read as the game goes on. Each time the game must go on, exit
# with status 0 and write nothing of its own to standard error, and the screen must show every
# card change happen: the ticks show and go, ticked cards are replaced and the others stay. Through
# the live pipe each card change must arrive at once, as one well-formed line naming the cards on
# the screen.
# Last, a close request made during a card change's pause, with clicks queued behind it, must end
# the run at once, after the one line of the change under way.
#
# The controls are found on the screen, not at fixed places, so the fonts found do not matter.
#
# Usage: broken_output_e2e.sh PROGRAM. Exits 77, which CTest counts as skipped, where a tool it
# needs is missing; ./scripts/test installs them all.
set -euo pipefail

program=$(realpath "$1")
# shellcheck source=tests/x_session.sh
. "$(dirname "$0")/x_session.sh"
need_tools Xvfb openbox xdotool wmctrl import

# The last picture of the window is kept for a look at what went wrong.
fail() {
    echo "FAIL: $*" >&2
    if [ -s "$work/shot.ppm" ]; then
        cp "$work/shot.ppm" "${TMPDIR:-/tmp}/broken_output_e2e.ppm"
        echo "the window as last seen: ${TMPDIR:-/tmp}/broken_output_e2e.ppm" >&2
    fi
    exit 1
}

# The cards: each picture one colour of its own, all red above green and blue, so that none can be
# taken for a button. The back is (200, 10, 90); card number i of the deck, S1 ... D13, is
# (200, 40 + 2i, 20).
marks=(S H C D)
# A 36 x 48 picture of the colour red $2, green $3, blue $4, as a 24-bit BMP.
bmp() {
    local size=$((36 * 48 * 3))
    {
        printf 'BM'
        le $((54 + size)) 4; le 0 4; le 54 4
        le 40 4; le 36 4; le 48 4; le 1 2; le 24 2; le 0 4; le "$size" 4
        le 2835 4; le 2835 4; le 0 4; le 0 4
        # shellcheck disable=SC2046 # one argument per pixel
        printf "$(printf '\\x%02x\\x%02x\\x%02x' "$4" "$3" "$2")%.0s" $(seq $((36 * 48)))
    } >"$1"
}
le() {
    local i
    for ((i = 0; i < $2; i++)); do
        printf '%b' "\\x$(printf %02x $(($1 >> 8 * i & 255)))"
    done
}

mkdir -p "$work/game/card"
bmp "$work/game/card/cover.bmp" 200 10 90
for i in {0..51}; do
    bmp "$work/game/card/${marks[i / 13]}$((i % 13 + 1)).bmp" 200 $((40 + 2 * i)) 20
done

start_x_session

# Takes a picture of the game's window, or of the part $1 names (an ImageMagick geometry), into
# $work/pixels, one "R G B" line per pixel, row by row, and sets $width.
shot() {
    local crop=()
    [ -z "${1:-}" ] || crop=(-crop "$1")
    import -silent -window "$window" "${crop[@]}" -depth 8 ppm:"$work/shot.ppm" 2>/dev/null ||
        return 1
    local magic size max
    { read -r magic && read -r size && read -r max; } <"$work/shot.ppm" || return 1
    width=${size%% *}
    od -An -v -tu1 -w3 -j $((${#magic} + ${#size} + ${#max} + 3)) "$work/shot.ppm" >"$work/pixels"
}

# Finds the controls in a picture of the window showing five backs: the buttons by their colours
# (the card change button green, New Game light blue), the cards by the back's, and each check box
# by its box, a square whose edges are runs of one colour, between the cards and the buttons.
# Prints, a line each: New Game's middle, the card change button's, the cards' middle row, their
# five middle columns, and the five boxes' left edges, top edges and sizes.
# shellcheck disable=SC2016 # an awk program
locate_program='
function grow(name) {
    if (!(name in left)) { left[name] = right[name] = x; top[name] = bottom[name] = y; return }
    if (x < left[name]) left[name] = x
    if (x > right[name]) right[name] = x
    if (y < top[name]) top[name] = y
    if (y > bottom[name]) bottom[name] = y
}
{
    x = (NR - 1) % width; y = int((NR - 1) / width); r = $1; g = $2; b = $3
    if (r == 255 && g == 255 && b == 255) next
    colour[x, y] = r "," g "," b
    if (g - r > 40 && g - b > 40) grow("change")
    else if (b - r > 20 && g - r > 15 && b >= g && b - r < 80) grow("new")
    else if (r == 200 && g == 10 && b == 90) { grow("cards"); back_column[x] = 1 }
}
END {
    if (!("change" in left) || !("new" in left) || !("cards" in left)) exit 1
    cards = 0; inside = 0
    for (x = left["cards"]; x <= right["cards"] + 1; x++) {
        if ((x in back_column) && !inside) { cards++; card_left[cards] = x; inside = 1 }
        else if (!(x in back_column) && inside) { card_right[cards] = x - 1; inside = 0 }
    }
    if (cards != 5) exit 1
    runs = 0
    for (y = bottom["cards"] + 1; y < top["change"]; y++) {
        for (x = 0; x < width; x = end) {
            end = x + 1
            if (!((x, y) in colour)) continue
            while ((end, y) in colour && colour[end, y] == colour[x, y]) end++
            if (end - x < 9) continue
            runs++; run_x[runs] = x; run_y[runs] = y; run_length[runs] = end - x
        }
    }
    squares = 0
    for (k = 1; k <= runs; k++) {
        for (s = 1; s <= squares; s++)
            if (run_x[k] - sq_x[s] <= 1 && sq_x[s] - run_x[k] <= 1 &&
                run_length[k] - sq_size[s] <= 1 && sq_size[s] - run_length[k] <= 1) break
        if (s > squares) {
            squares++; sq_x[s] = run_x[k]; sq_size[s] = run_length[k]; sq_top[s] = run_y[k]
        }
        sq_bottom[s] = run_y[k]
    }
    boxes = 0
    for (x = 0; x < width; x++)
        for (s = 1; s <= squares; s++) {
            height = sq_bottom[s] - sq_top[s] + 1
            if (sq_x[s] == x && height >= sq_size[s] - 3 && height <= sq_size[s] + 3) {
                boxes++; box[boxes] = s
            }
        }
    if (boxes != 5) exit 1
    printf "%d %d\n", (left["new"] + right["new"]) / 2, (top["new"] + bottom["new"]) / 2
    printf "%d %d\n", (left["change"] + right["change"]) / 2, (top["change"] + bottom["change"]) / 2
    printf "%d\n", (top["cards"] + bottom["cards"]) / 2
    for (i = 1; i <= 5; i++) printf "%d ", (card_left[i] + card_right[i]) / 2
    printf "\n"
    for (i = 1; i <= 5; i++) printf "%d ", sq_x[box[i]]
    printf "\n"
    for (i = 1; i <= 5; i++) printf "%d ", sq_top[box[i]]
    printf "\n"
    for (i = 1; i <= 5; i++) printf "%d ", sq_size[box[i]]
    printf "\n"
}'

# What a picture of the window shows: prints one word per card position ("cover", "S1" ...
# "D13", or "-" for anything else), then a checksum of each check box's square.
# shellcheck disable=SC2016 # an awk program
look_program='
BEGIN {
    split(cards, card_x, " "); split(xs, box_x, " "); split(ys, box_y, " ")
    split(sizes, box_size, " ")
}
{
    x = (NR - 1) % width; y = top + int((NR - 1) / width)
    for (i = 1; i <= 5; i++) {
        if (x == card_x[i] && y == card_y) {
            seen[i] = "-"
            if ($1 == 200 && $2 == 10 && $3 == 90) seen[i] = "cover"
            else if ($1 == 200 && $3 == 20 && $2 >= 40 && $2 <= 142 && $2 % 2 == 0)
                seen[i] = substr("SHCD", int(($2 - 40) / 26) + 1, 1) (($2 - 40) / 2 % 13 + 1)
        }
        if (x >= box_x[i] && x < box_x[i] + box_size[i] &&
            y >= box_y[i] && y < box_y[i] + box_size[i])
            sum[i] = (sum[i] * 31 + $1 * 65536 + $2 * 256 + $3) % 1000000007
    }
}
END {
    for (i = 1; i <= 5; i++) printf "%s ", seen[i]
    for (i = 1; i <= 5; i++) printf "%d ", sum[i]
    print ""
}'

# Where the controls are in the game's window, in its pixels; the boxes as squares.
new_game=() change=() card_y=0 card_x=() box_x=() box_y=() box_size=() window_width=0

# Finds the controls of the game being played, once it shows its five backs.
find_controls() {
    local found
    shot && found=$(awk -v width="$width" "$locate_program" "$work/pixels") || return 1
    {
        read -ra new_game
        read -ra change
        read -r card_y
        read -ra card_x
        read -ra box_x
        read -ra box_y
        read -ra box_size
    } <<<"$found"
    window_width=$width
}

# Looks at the window: sets shown (five words: a card, "cover" or "-") and boxes (five checksums).
# Only the rows from the middle of the cards to the foot of the boxes are read.
look() {
    local words bottom=0 i
    for i in 0 1 2 3 4; do
        ((bottom > box_y[i] + box_size[i])) || bottom=$((box_y[i] + box_size[i]))
    done
    shot "${window_width}x$((bottom - card_y))+0+$card_y" || return 1
    words=$(awk -v width="$width" -v top="$card_y" -v cards="${card_x[*]}" -v card_y="$card_y" \
        -v xs="${box_x[*]}" -v ys="${box_y[*]}" -v sizes="${box_size[*]}" \
        "$look_program" "$work/pixels")
    read -ra shown <<<"$words"
    boxes=("${shown[@]:5}")
    shown=("${shown[@]:0:5}")
}

# Waits up to $1 seconds for the window to look as the rest of the arguments, a test, require.
until_seen() {
    local fifths=$(($1 * 5))
    shift
    until look && "$@"; do
        ((fifths-- > 0)) || return 1
        sleep 0.2
    done
}

# Whether all five positions show a face.
dealt() { [[ " ${shown[*]} " != *" cover "* && " ${shown[*]} " != *" - "* ]]; }

# Whether exactly the boxes listed in $1 are ticked.
ticked() {
    local i
    for i in 1 2 3 4 5; do
        if [[ " $1 " == *" $i "* ]]; then
            [ "${boxes[i - 1]}" != "${unticked[i - 1]}" ] || return 1
        else
            [ "${boxes[i - 1]}" == "${unticked[i - 1]}" ] || return 1
        fi
    done
}

# Moves the pointer to ($1, $2) in the window, and clicks there unless $3 is "only".
point() {
    local click=(click 1)
    [ "${3:-}" != only ] || click=()
    xdotool mousemove --sync --window "$window" "$1" "$2" "${click[@]}" 2>/dev/null ||
        fail "$output: the window has gone during play; standard error: $(cat "$err")"
}

# The five cards of a trace line, as the screen names them.
cards_of() { grep -oE "\['[SHCD]', [0-9]+\]" <<<"$1" | tr -d "[]', " | tr '\n' ' '; }

card="\['[SHCD]', (1[0-3]|[1-9])\]"
trace_line="^\[($card, ){4}$card\]$"
# The boxes ticked before each card change.
rounds=("1 3" "2" "4 5")

# Starts the game with standard output set up as $1 says, waits for its window and finds the
# controls, then deals. Sets pid, window, err, live and the controls.
start() {
    output=$1 err="$work/$1.err"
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
        queued) (cd "$work/game" && exec "$program" >"$work/queued.out") 2>"$err" & pid=$! ;;
    esac
    window=$(timeout 30 xdotool search --sync --onlyvisible --limit 1 --name '^Vantresk$') ||
        fail "$output: no window"
    wait_for 10 find_controls || fail "$output: cannot find the buttons, cards and boxes"
    point "${new_game[@]}"
    until_seen 10 dealt || fail "$output: New Game dealt no cards: ${shown[*]}"
    # The boxes as they look unticked, now that New Game has taken the focus.
    unticked=("${boxes[@]}")
}

# Waits for the game to end, which must be within $1 seconds; its exit status must be 0 and its
# standard error hold nothing of its own.
finish() {
    local status=0
    wait_for "$1" ended "$pid" || {
        kill "$pid"
        fail "$output: still running $1 s after the close request"
    }
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "$output: exit status $status; standard error: $(cat "$err")"
    # Qt's notes about the platform are Qt's; anything else on standard error is not allowed.
    if grep -vE '^(qt\.qpa\.|QStandardPaths: )' "$err" >"$work/unexpected"; then
        fail "$output: wrote to standard error: $(cat "$work/unexpected")"
    fi
}

# Plays one game with standard output set up as $1 says, then closes the window.
play() {
    local round line drawn=0 i
    local -a before
    start "$1"
    for round in "${rounds[@]}"; do
        before=("${shown[@]}")
        for i in $round; do
            point $((box_x[i - 1] + box_size[i - 1] / 2)) $((box_y[i - 1] + box_size[i - 1] / 2))
        done
        # Off the boxes, so that none of them looks hovered.
        point "${change[@]}" only
        until_seen 10 ticked "$round" || fail "$output: ticking boxes $round did not show"
        xdotool click 1
        # Only a card change clears the boxes, a second after the click.
        until_seen 10 ticked "" || fail "$output: no card change within 10 s of the click"
        look
        for i in 1 2 3 4 5; do
            if [[ " $round " == *" $i "* ]]; then
                [ "${shown[i - 1]}" == "${before[i - 1]}" ] || drawn=1
            elif [ "${shown[i - 1]}" != "${before[i - 1]}" ]; then
                fail "$output: position $i changed unticked: ${before[*]} -> ${shown[*]}"
            fi
        done
        dealt || fail "$output: a position shows no card: ${shown[*]}"
        if [ "$output" == live ]; then
            read -r -t 10 -u "$live" line || fail "live: no line within 10 s of a card change"
            [[ $line =~ $trace_line ]] || fail "live: malformed line: $line"
            [ "$(cards_of "$line")" == "${shown[*]} " ] ||
                fail "live: the line $line is not the hand shown, ${shown[*]}"
        fi
    done
    # Five ticked cards were drawn again: all five coming back as they were is a 1 in 52^5 chance.
    [ "$drawn" -eq 1 ] || fail "$output: no ticked card was ever replaced on the screen"

    wmctrl -i -c "$window"
    finish 20
    if [ "$output" == live ]; then
        line=$(cat <&"$live")
        exec {live}<&-
        [ -z "$line" ] || fail "live: more lines than card changes: $line"
    fi
    echo "ok: standard output $output"
}

# A close request 0.2 s into a card change's pause, then five clicks on card change, all queued
# while the window waits. The change under way ends and writes its line, nothing more: its hand is
# the dealt one, as no box is ticked. Before, each queued click ran a hidden change of a second.
close_during_pause() {
    local dealt_hand clicked closed_at lines
    start queued
    dealt_hand="${shown[*]} "
    point "${change[@]}"
    clicked=$EPOCHREALTIME
    sleep 0.2
    closed_at=$EPOCHREALTIME
    wmctrl -i -c "$window"
    xdotool click --repeat 5 --delay 20 1
    # The pause lasts a second: what was queued later never met it.
    (((${EPOCHREALTIME/[.,]/} - ${clicked/[.,]/}) < 900000)) ||
        fail "queued: the close and clicks took too long to be queued during the pause"
    finish 4
    mapfile -t lines <"$work/queued.out"
    [ "${#lines[@]}" -eq 1 ] ||
        fail "queued: ${#lines[@]} lines after a close queued behind one card change: ${lines[*]}"
    [[ ${lines[0]} =~ $trace_line && "$(cards_of "${lines[0]}")" == "$dealt_hand" ]] ||
        fail "queued: the line ${lines[0]} is not the hand dealt, $dealt_hand"
    echo "ok: a close queued during a pause ends the run in" \
        "$(((${EPOCHREALTIME/[.,]/} - ${closed_at/[.,]/}) / 1000)) ms, after one line"
}

for output in closed full broken live; do
    play "$output"
done
close_during_pause
