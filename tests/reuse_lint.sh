#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks with reuse that every file of the source tree states its licence. In a git work tree
# reuse asks git which files are build output; in a tree without git (an unpacked tarball, or
# git not installed) it would read the build folders too, so it lints a copy without them.
# Usage: reuse_lint.sh SOURCE_DIR
set -euo pipefail
src=$1
if command -v git >/dev/null && git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    exec reuse --root "$src" lint
fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
# What the project's .gitignore names: build folders, editor and Python caches.
tar --create --directory="$src" --exclude='./build*' --exclude=./out --exclude='*.swp' \
    --exclude=__pycache__ . |
    tar --extract --directory="$copy"
reuse --root "$copy" lint
