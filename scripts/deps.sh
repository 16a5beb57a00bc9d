# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the other scripts: installs the Debian packages they name, skipping those present.
need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# What every build needs.
BUILD_PACKAGES=(g++ cmake make libgtest-dev)

# The card pictures: Qt renders them at build time from the SVG deck in gnome-cards-data, whose
# card indices are set in DejaVu Serif; desktop-file-utils checks the menu entry.
BUILD_PACKAGES+=(qtbase5-dev libqt5svg5-dev gnome-cards-data fonts-dejavu-core desktop-file-utils)

# What the end-to-end test of the real program needs: a virtual display, a window manager to send
# close requests, tools to click and close, and xwininfo (x11-utils) to find where a window is.
DESKTOP_TEST_PACKAGES=(xvfb openbox xdotool wmctrl x11-utils)
