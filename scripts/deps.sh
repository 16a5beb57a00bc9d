# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the other scripts: installs the Debian packages they name, skipping those present.
# Before installing it says in one line how many packages that takes and how much is downloaded.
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
    # Package lists that are missing (a fresh machine) or lack a package are fetched first.
    if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null ||
        ! apt-get install -s -qq "${missing[@]}" >/dev/null 2>&1; then
        "${sudo[@]}" apt-get update -qq >/dev/null || return 1
    fi
    local count bytes
    count=$(apt-get install -s --no-install-recommends "${missing[@]}" | grep -c '^Inst ' || true)
    bytes=$(apt-get install -qq --print-uris --no-install-recommends "${missing[@]}" |
        awk '{ sum += $3 } END { print sum + 0 }')
    echo "Installing ${#missing[@]} missing Debian packages ($count with what they need," \
        "$(numfmt --to=si --suffix=B "$bytes") to download) with apt-get, which needs root:" \
        "${missing[*]}"
    # apt and debconf talk on both streams even when all goes well: show it only on failure.
    local out
    out=$(mktemp)
    if ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 \
        install -y -qq --no-install-recommends "${missing[@]}" >"$out" 2>&1; then
        cat "$out" >&2
        rm -f "$out"
        return 1
    fi
    rm -f "$out"
}

# The package that stands for the name: itself, or where the name is only provided (Debian 13
# renamed libqt5gui5 to libqt5gui5t64, which provides the old name), the package providing it.
real_package() {
    # apt-cache shows nothing for a name that is only provided, and says it found it.
    if [ -n "$(apt-cache show --no-all-versions "$1" 2>/dev/null)" ]; then
        echo "$1"
    else
        apt-cache showpkg "$1" | sed -n '/^Reverse Provides:/ { n; s/ .*//p; q }'
    fi
}

# need_packages_with_recommends PACKAGE...: installs the packages as apt installs them for a
# user, who takes Recommends: the packages, then what they recommend (the first of each set of
# alternatives). One level down is all that the Qt libraries' Recommends take.
need_packages_with_recommends() {
    local pkg real packages=() recommends=()
    for pkg in "$@"; do
        real=$(real_package "$pkg")
        packages+=("${real:-$pkg}")
    done
    need_packages "${packages[@]}" || return 1
    mapfile -t recommends < <(apt-cache show --no-all-versions "${packages[@]}" 2>/dev/null |
        sed -n 's/^Recommends: //p' | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' |
        grep -v '^$' | sort -u)
    [ ${#recommends[@]} -eq 0 ] || need_packages "${recommends[@]}"
}

# What every build needs.
BUILD_PACKAGES=(g++ cmake make libgtest-dev)

# The card pictures and the icon: Qt renders them at build time from the SVG deck in tools/deck,
# whose card indices are set in DejaVu Serif Bold.
BUILD_PACKAGES+=(qtbase5-dev libqt5svg5-dev fonts-dejavu-core)
# The screen reader's suite turns accessibility on through Qt's platform interface.
BUILD_PACKAGES+=(qtbase5-private-dev)
# Qt 5's Wayland platform is given a buffer integration without GL, which keeps its title bar.
BUILD_PACKAGES+=(qtwayland5-private-dev libwayland-dev)
# Qt 5 on X reads the root window's resources before the application is built, through xcb.
BUILD_PACKAGES+=(pkg-config libxcb1-dev)

# The face the window's heading and hand name ask for, Cambria, has a free metric twin that
# Debian's fontconfig rules already put in its place.
RUN_PACKAGES=(fonts-crosextra-caladea)
# The Qt libraries the game runs with, to be installed with their Recommends
# (need_packages_with_recommends), as on every user's machine: Qt's GTK platform theme among them,
# which Qt loads under GNOME, Xfce and other GTK-based desktops.
RUN_QT_PACKAGES=(libqt5core5a libqt5gui5 libqt5widgets5 libqt5svg5)
QT6_RUN_QT_PACKAGES=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6)

# What the Debian package needs besides the build: dpkg-dev for the hardening flags and the
# shared-library dependencies, file for CPack to tell which files are programs.
PACKAGE_PACKAGES=(dpkg-dev file)

# What the checks of the shipped files need: the menu entry, the licences, the AppStream metainfo,
# the manual page, and lintian to judge the package.
CHECK_PACKAGES=(desktop-file-utils reuse appstream groff-base man-db lintian)

# The second compiler and the second Qt that ./scripts/test builds with as well.
CLANG_PACKAGES=(clang)
QT6_PACKAGES=(qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-wayland)

# The fuzz target of the card-picture loader: clang's libFuzzer and sanitizer runtimes, and Python
# for the script that writes its seed pictures.
FUZZ_PACKAGES=(libclang-rt-dev python3)

# Google Benchmark, which bench/ is built on: the dev preset builds it, so it keeps compiling
# warning-free on every machine, and ./scripts/bench runs it.
BENCH_PACKAGES=(libbenchmark-dev)

# The dark themes the window is tested under: the qt5ct platform theme and the Adwaita-Dark style.
THEME_TEST_PACKAGES=(qt5ct adwaita-qt)

# What the end-to-end tests of the real program need: pytest to run them (with pytest-timeout to
# end one that hangs), a virtual display, a window manager to send close requests, xdotool to type
# and click, python-xlib to find windows and take pictures of the screen, which PIL reads; xauth
# keeps other programs off the display. They find the widgets over a private accessibility bus: a
# session bus (dbus-daemon, and dbus-send to ask it), the accessibility bus launcher and pyatspi.
DESKTOP_TEST_PACKAGES=(python3-pytest python3-pytest-timeout xvfb xauth openbox xdotool
    python3-xlib python3-pil dbus-daemon dbus-bin at-spi2-core python3-pyatspi)
# The keyboard play on Wayland: weston, nested in the virtual display, and Qt 5's Wayland platform
# (Qt 6's is with the Qt 6 packages).
DESKTOP_TEST_PACKAGES+=(weston qtwayland5)
# Weston has no key to close a window: the test gives it one, a module built against libweston,
# whose package carries weston's major version (10 in Debian 12, 14 in Debian 13).
weston_major() {
    case $(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}") in
        12) echo 10 ;;
        13) echo 14 ;;
        *) apt-cache show --no-all-versions weston 2>/dev/null |
            sed -n 's/^Version: \([0-9]*\).*/\1/p' ;;
    esac
}
DESKTOP_TEST_PACKAGES+=(pkg-config "libweston-$(weston_major)-dev")
# The screen reader the game is played with by ear, and the speech server it talks through; Orca
# looks for other Orcas with pgrep (procps), which the test narrows to Orca's own session.
DESKTOP_TEST_PACKAGES+=(orca speech-dispatcher procps)
# The desktops people log into, headless: GNOME's mutter and Plasma's kwin, each with Xwayland,
# and Plasma's platform theme, which every Plasma session loads into Qt programs. The names are
# the same in Debian 12 and 13 (Plasma 5.27 there, Plasma 6 here).
DESKTOP_TEST_PACKAGES+=(mutter kwin-wayland plasma-integration xwayland)
# The other desktops Debian's installer offers, each with a window manager or compositor that
# shows what its Qt integration does: Xfce's xfwm4, where Qt takes its GTK theme; LXQt's platform
# theme, under openbox as LXQt runs it (Qt 5's only in Debian 12; Debian 13 has it for Qt 6 and
# keeps Qt 5's in a package of its own); and sway, a wlroots compositor that brings none, headless.
lxqt_qt_plugins() {
    case $(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}") in
        12) echo lxqt-qtplugin ;;
        *) echo lxqt-qtplugin lxqt-qt5plugin ;;
    esac
}
DESKTOP_TEST_PACKAGES+=(xfwm4 $(lxqt_qt_plugins) sway)
# xwininfo (x11-utils) finds the game's window on an Xwayland; xrdb (x11-xserver-utils) sets
# Xft.dpi for the tests of the window's scale.
DESKTOP_TEST_PACKAGES+=(x11-utils x11-xserver-utils)
# The desktop's font in the game's widgets: Xfce's Noto Sans and GNOME's Cantarell, whose text the
# test measures; dbus-python serves GNOME's settings as the desktop settings portal does.
DESKTOP_TEST_PACKAGES+=(fonts-noto-core fonts-cantarell python3-dbus)
# gdb gives every thread's call stack of a game that does not end when it should.
DESKTOP_TEST_PACKAGES+=(gdb)

# What ./scripts/in-debian-root needs to make a Debian root and copy the working tree into it.
DEBIAN_ROOT_PACKAGES=(debootstrap git)

# What building for another architecture needs (./scripts/cross, ./scripts/package --arch): CMake
# and Qt's moc and rcc of this system, dpkg-architecture to name the other, qemu and
# binfmt-support to run its programs, Python to pick the suites built, and the fonts the pictures
# and the window are drawn with.
CROSS_HOST_PACKAGES=(cmake make pkg-config dpkg-dev qtbase5-dev-tools qemu-user-static binfmt-support python3
    fonts-dejavu-core fonts-crosextra-caladea)
# ...and of the other architecture, as ARCH packages: the libraries that the core, the window and
# the suites link. The cross compiler, g++-GNU_TYPE, is named by prepare_cross.
CROSS_TARGET_PACKAGES=(libgtest-dev qtbase5-dev qtbase5-private-dev libqt5svg5-dev qtwayland5-private-dev
    libwayland-dev libxcb1-dev)

# prepare_cross ARCH: readies this system to build for the Debian architecture ARCH and to run
# its programs. Adds ARCH to dpkg, installs Debian's cross compiler and ARCH's libraries beside
# this system's, and registers qemu with binfmt_misc, with the fix-binary flag, so that the
# kernel hands any program of ARCH to it, in a root without qemu too. Sets cross_cmake_args to
# what CMake needs to build for ARCH and cross_emulator to what runs its programs, and points
# pkg-config at ARCH's libraries. Needs root.
prepare_cross() {
    local arch=$1 gnu_type cpu qemu pkg packages
    need_packages "${CROSS_HOST_PACKAGES[@]}" || return 1
    if ! gnu_type=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null); then
        echo "dpkg knows no architecture \"$arch\"" >&2
        return 1
    fi
    cpu=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)
    if [ "$arch" != "$(dpkg --print-architecture)" ] &&
        ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        dpkg --add-architecture "$arch" || return 1
    fi
    packages=("g++-$gnu_type")
    for pkg in "${CROSS_TARGET_PACKAGES[@]}"; do
        packages+=("$pkg:$arch")
    done
    need_packages "${packages[@]}" || return 1

    case $cpu in
        i686 | x86_64) qemu="" ;;
        powerpc64le) qemu="qemu-ppc64le" ;;
        *) qemu="qemu-$cpu" ;;
    esac
    if [ -n "$qemu" ] && ! grep -qx enabled "/proc/sys/fs/binfmt_misc/$qemu" 2>/dev/null; then
        if ! [ -e /proc/sys/fs/binfmt_misc/register ]; then
            mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || return 1
        fi
        update-binfmts --enable "$qemu" || return 1
    fi
    # CMake runs the build's own tools (the picture renderers) and the suites through the
    # emulator; where none is needed, env runs them as they are.
    cross_emulator=/usr/bin/env
    [ -z "$qemu" ] || cross_emulator=/usr/bin/$qemu-static
    cross_cmake_args=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$cpu"
        -DCMAKE_CXX_COMPILER="$gnu_type-g++" -DCMAKE_CROSSCOMPILING_EMULATOR="$cross_emulator")
    PKG_CONFIG_LIBDIR=/usr/lib/$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)/pkgconfig
    export PKG_CONFIG_LIBDIR=$PKG_CONFIG_LIBDIR:/usr/share/pkgconfig
}
