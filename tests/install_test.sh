#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix as `cmake --install` does, starts the installed
# command from another folder and checks that it runs the program in the folder of the card
# pictures; checks the menu entry and the AppStream metainfo of the installed tree; then runs the
# uninstall target and checks that nothing of the game is left. Each file is looked for where
# the build's install folders put it (CMAKE_INSTALL_BINDIR and so on, relative to the prefix).
# Usage: install_test.sh BUILD_DIR APP_ID BINDIR LIBEXECDIR DATADIR MANDIR
set -euo pipefail
build=$1
app_id=$2
bindir=$3
libexecdir=$4
datadir=$5
mandir=$6
prefix=$(mktemp -d)
manifest=$build/install_manifest.txt
saved=$(mktemp)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    # A real install's list of files is kept.
    if [ -s "$saved" ]; then cp "$saved" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$prefix" "$saved"
}
trap cleanup EXIT
[ -f "$manifest" ] && cp "$manifest" "$saved"
fail() {
    echo "install_test: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix/usr" >/dev/null
command=$prefix/usr/$bindir/vantresk
program=$prefix/usr/$libexecdir/vantresk/vantresk
data=$prefix/usr/$datadir
[ -x "$command" ] || fail "no command $command"
for picture in cover.bmp S1.bmp D13.bmp; do
    [ -f "$data/vantresk/card/$picture" ] || fail "card picture $picture not installed"
done

# exec leaves the program in the launcher's process: its folder and file are the installed ones.
(cd / && exec "$command" -platform offscreen >/dev/null 2>&1) &
pid=$!
for _ in $(seq 50); do
    [ "$(readlink "/proc/$pid/exe")" = "$program" ] && break
    sleep 0.1
done
[ "$(readlink "/proc/$pid/exe")" = "$program" ] || fail "the command does not start $program"
[ "$(readlink "/proc/$pid/cwd")" = "$data/vantresk" ] ||
    fail "the program runs in $(readlink "/proc/$pid/cwd"), not in the folder of the pictures"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

for size in 16x16 32x32 256x256; do
    [ -f "$data/icons/hicolor/$size/apps/$app_id.png" ] || fail "no $size icon"
done
entry=$data/applications/$app_id.desktop
[ -f "$entry" ] && [ -z "$(desktop-file-validate "$entry" 2>&1)" ] || fail "menu entry $entry"
appstreamcli validate-tree --no-net "$prefix/usr" >&2 || fail "the installed AppStream tree"
[ -f "$prefix/usr/$mandir/man6/vantresk.6" ] || fail "no manual page"

cmake --build "$build" --target uninstall >/dev/null
left=$(find "$prefix" -name '*vantresk*' -o -name '*.bmp' -o -name '*Vantresk*')
[ -z "$left" ] || fail "left after uninstall: $left"
echo "installed, started from /, and removed again"
