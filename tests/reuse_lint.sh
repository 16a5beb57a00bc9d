#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks with reuse that every file of the source tree states its licence. reuse asks git which
# files are the project's: outside a git work tree it would lint whatever else lies there too
# (build folders, an unpacked tarball's additions), and so would it a distribution's packaging,
# debian/, and Debian's build folders, obj-*, which git does not know either. There the check
# says why and exits with SKIP_CODE.
# Usage: reuse_lint.sh SOURCE_DIR SKIP_CODE
set -euo pipefail
src=$1
skip_code=$2
skip() {
    echo "licences_reuse_lint skipped: $*"
    exit "$skip_code"
}
command -v git >/dev/null || skip "git is not installed, which tells the sources from the rest"
top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null) || top=
[ "$top" = "$(cd "$src" && pwd -P)" ] || skip "$src is not a git checkout (a tarball?)"
for other in "$src"/debian "$src"/obj-*; do
    [ ! -e "$other" ] || skip "${other#"$src"/}/ lies beside the sources (a package build?)"
done
exec reuse --root "$src" lint
