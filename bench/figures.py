#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns the raw measurements of scripts/bench into its tables and goals.

  figures.py window WINDOW_BENCH.json
      the window table, from Google Benchmark's JSON with aggregates
  figures.py startup STARTUP_LINES WINDOW_BENCH.json SESSION_LINE EVENING_LINES
      the start-up table, the long session, the evening and the goals; STARTUP_LINES holds one
      line per run, "PLATFORM PROGRAM first_paint_us=... peak_kb=...", taken in rounds;
      EVENING_LINES one per run of long_session --evening, "PLACE ACCESSIBILITY rss_kb_at_100=..."
"""
import json
import statistics
import sys


def medians(path):
    """{name: (wall us, CPU us)} of the median aggregates, in the order run."""
    with open(path) as f:
        report = json.load(f)
    figures = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
            figures[b["run_name"].removeprefix("BM_")] = (b["real_time"] * scale,
                                                          b["cpu_time"] * scale)
    return figures


def window(path):
    print(f"{'figure':<30} {'wall us':>12} {'CPU us':>12}")
    for name, (wall, cpu) in medians(path).items():
        print(f"{name:<30} {wall:12.3f} {cpu:12.3f}")


def read_runs(path):
    """{(platform, program): [(ms, MB), ...]} in the order of the rounds."""
    runs = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) < 3:
                continue
            fields = dict(w.split("=", 1) for w in words[2:] if "=" in w)
            if "first_paint_us" not in fields:
                continue
            runs.setdefault((words[0], words[1]), []).append(
                (int(fields["first_paint_us"]) / 1000, int(fields["peak_kb"]) / 1024))
    return runs


def spread(values):
    return statistics.median(values), min(values), max(values)


def row(label, unit, game, other):
    """One line: the median and range of each, and of their ratio taken round by round."""
    n = min(len(game), len(other))
    g, o = game[:n], other[:n]
    gm, glo, ghi = spread(g)
    om, olo, ohi = spread(o)
    rm, rlo, rhi = spread([a / b for a, b in zip(g, o)])
    print(f"{label:<32} {gm:5.1f} {unit} ({glo:.1f}-{ghi:.1f})  {om:5.1f} {unit} ({olo:.1f}-{ohi:.1f})"
          f"  {rm:.2f}x ({rlo:.2f}-{rhi:.2f})")
    return rm


def start_and_peak(place, game, other):
    """The start-up and the peak-memory line of runs ``game`` against runs ``other``, each a list
    of (milliseconds, megabytes); returns their two median ratios."""
    return (row(f"start-up, {place}", "ms", [t for t, _ in game], [t for t, _ in other]),
            row(f"peak memory, {place}", "MB", [m for _, m in game], [m for _, m in other]))


PLACES = {"x": "X server (Xvfb)", "gnome-x": "GNOME on X (Xvfb)", "xfce-x": "Xfce on X (Xvfb)",
          "wayland": "Wayland (weston)",
          "mutter": "GNOME (mutter)", "kwin": "Plasma (kwin)", "offscreen": "offscreen"}


def fields_of(line):
    return dict(w.split("=", 1) for w in line.split() if "=" in w)


EVENING_PLACES = {"offscreen": "offscreen", "x": "X (Xvfb, openbox)", "weston": "Wayland (weston)"}
EVENING_LIMIT_KB = 2048
"""How far resident memory may rise from pair 100 to the end of the evening."""


def read_evening(path):
    """[(place, accessibility, {field: value}), ...] in the order run."""
    runs = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) >= 3:
                runs.append((words[0], words[1], fields_of(line)))
    return runs


def startup(path, window_json, session_line, evening_path):
    change_us = medians(window_json)["CardChange"][0]
    runs = read_runs(path)
    rounds = len(runs.get(("x", "game"), []))
    print("Start-up: the installed program from exec to its first paint on the screen, against a bare")
    print(f"QMainWindow with one QLabel, in turn; median of {rounds} rounds (range), "
          "ratio taken round by round")
    print(f"{'figure':<32} {'game':<22} {'bare':<22} game/bare")
    ratios = {}
    for platform, place in PLACES.items():
        game, bare = runs.get((platform, "game")), runs.get((platform, "bare"))
        if not game or not bare:
            continue
        ratios[platform, "time"], ratios[platform, "peak"] = start_and_peak(place, game, bare)
    nogl = runs.get(("x", "nogl"))
    if nogl:
        print("the same on X, the bare window started with QT_XCB_GL_INTEGRATION=none:")
        start_and_peak("X, bare without GL", runs[("x", "game")], nogl)
    gtk = runs.get(("gnome-x", "gtk"))
    if gtk:
        print("the same under GNOME on X, the game with QT_QPA_PLATFORMTHEME=gtk3 (Qt's GTK theme):")
        start_and_peak("GNOME on X, gtk3", gtk, runs[("gnome-x", "bare")])
    print("the command on PATH, a launcher that starts the program in its data folder:")
    print(f"{'':<32} {'command':<22} {'program':<22} command/program")
    for platform, place in PLACES.items():
        command, game = runs.get((platform, "command")), runs.get((platform, "game"))
        if command and game:
            row(f"start-up, {place.split(' (')[0]}", "ms", [t for t, _ in command],
                [t for t, _ in game])

    session = fields_of(session_line)
    start, at_1000, end, peak = (int(session[k]) for k in
                                 ("rss_kb_at_start", "rss_kb_at_1000", "rss_kb_at_end", "peak_kb"))
    print()
    print("Long session: New Game and 10,000 card changes in one process, offscreen, without the pause")
    print(f"resident after New Game {start / 1024:.1f} MB, at change 1,000 {at_1000 / 1024:.1f} MB, "
          f"at change 10,000 {end / 1024:.1f} MB ({(end - at_1000) * 100 / at_1000:+.1f}%); "
          f"peak {peak / 1024:.1f} MB")

    evening = read_evening(evening_path)
    if evening:
        pairs = int(evening[0][2].get("pairs", 0))
        print()
        print(f"Evening: {pairs:,} New Game and card change pairs in one process, played through Qt "
              "Test's input,")
        print("without the pause; resident memory")
        print("(accessibility as the session says it; Qt's bridge as QAccessible::isActive() found it,")
        print("which Qt 5 switches on wherever the bus address is on the X root window)")
        print(f"{'where':<22} {'accessibility':<14} {'bridge':<7} {'at pair 100':>12} {'at the end':>12}"
              f" {'rise':>9}")
    for place, access, run in evening:
        at_100, end = int(run["rss_kb_at_100"]), int(run["rss_kb_at_end"])
        bridge = "on" if run.get("accessible") == "1" else "off"
        print(f"{EVENING_PLACES.get(place, place):<22} {access:<14} {bridge:<7} {at_100 / 1024:9.1f} MB"
              f" {end / 1024:9.1f} MB {(end - at_100) / 1024:+6.2f} MB")

    print()
    print("Goals")

    def goal(met, text):
        print(f"  {'met:    ' if met else 'NOT met:'} {text}")

    for platform, name in (("x", "X"), ("gnome-x", "GNOME on X"), ("xfce-x", "Xfce on X"),
                           ("wayland", "Wayland (weston)"),
                           ("mutter", "GNOME (mutter)"), ("kwin", "Plasma (kwin)")):
        if (platform, "time") in ratios:
            r = ratios[platform, "time"]
            goal(r <= 0.70, f"start-up on {name} at most 0.70x the bare window ({r:.2f}x)")
            r = ratios[platform, "peak"]
            goal(r <= 0.50, f"peak memory on {name} at most 0.50x the bare window ({r:.2f}x)")
    # Offscreen there is no OpenGL probe to drop: the goal is to lose nothing of the 1.33x the bare
    # window that the game took there before the cuts on X.
    if ("offscreen", "time") in ratios:
        r = ratios["offscreen", "time"]
        goal(r <= 1.33,
             f"start-up offscreen no worse than the 1.33x the bare window it took ({r:.2f}x)")
    goal(change_us < 1000,
         f"card change under a millisecond beyond its pause ({change_us:.0f} us)")
    goal(end - at_1000 <= at_1000 / 100,
         "memory flat over 10,000 card changes (at change 10,000 at most 1% above change 1,000)")
    for place, access, run in evening:
        rise = int(run["rss_kb_at_end"]) - int(run["rss_kb_at_100"])
        goal(rise <= EVENING_LIMIT_KB,
             f"memory flat over the evening, {EVENING_PLACES.get(place, place)}, accessibility "
             f"{access} (at most 2 MB above pair 100: {rise / 1024:+.2f} MB)")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "window":
        window(sys.argv[2])
    elif len(sys.argv) == 6 and sys.argv[1] == "startup":
        startup(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        sys.exit(__doc__)
