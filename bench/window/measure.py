#!/usr/bin/env python3
"""Runs the monitor and an empty wxWidgets frame side by side on one display and prints both
figures and their ratio.  Started by bench/idle.sh and bench/startup.sh under Xvfb.

  measure.py idle [SECONDS]     paints per second and CPU share of a core while nothing
                                changes: disconnected, and connected to a quiet panel-sim
  measure.py startup [RUNS] [fresh|in-use]
                                start-up to the first painted window, median of RUNS, on a
                                display that starts afresh for every run (the display server
                                resets when its last program leaves), or on one in use, as a
                                desktop's is (the server started with -noreset)
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BIN = os.environ.get("QM_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
MONITOR = os.path.join(BIN, "bench-monitor-probe")
EMPTY = os.path.join(BIN, "bench-empty-frame")
SIM = os.path.join(BIN, "panel-sim")


def scratch_home():
    """A home folder whose user settings answer the first-run questions."""
    home = tempfile.mkdtemp(prefix="qm-bench-home-")
    with open(os.path.join(home, "Quillmar Monitor.conf"), "w") as f:
        f.write("locale=57\nshownscreenwarning=1\n")
    return home


def environment(home):
    env = dict(os.environ)
    env["HOME"] = home
    env["NO_AT_BRIDGE"] = "1"
    return env


def run_idle(seconds, settle, uri, home):
    """Starts both programs at once; answers their 'paints cpu_ms wall_ms' figures."""
    env = environment(home)
    probe = ["--idle", str(seconds), "--settle", str(settle)]
    programs = {
        "monitor": subprocess.Popen([MONITOR] + probe + [uri], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, env=env, text=True),
        "empty frame": subprocess.Popen([EMPTY] + probe, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env, text=True),
        # The same frame with two idle timers at the monitor's rates: what the wake-ups cost.
        "empty+timers": subprocess.Popen([EMPTY, "--timers"] + probe, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, env=env, text=True),
    }
    figures = {}
    for name, p in programs.items():
        out, _ = p.communicate(timeout=seconds + settle + 60)
        words = out.split()
        if len(words) < 6 or words[0] != "paints":
            sys.exit("%s printed no figures: %r" % (name, out))
        figures[name] = (int(words[1]), float(words[3]), float(words[5]))
    return figures


def report_idle(title, figures):
    print(title)
    rows = {}
    for name, (paints, cpu_ms, wall_ms) in figures.items():
        per_s = paints * 1000.0 / wall_ms
        share = 100.0 * cpu_ms / wall_ms
        rows[name] = (per_s, share)
        print("  %-12s %6d paints  %6.2f paints/s  %8.1f ms CPU in %6.1f s  %6.3f %% of a core"
              % (name, paints, per_s, cpu_ms, wall_ms / 1000.0, share))
    m, e = rows["monitor"][1], rows["empty frame"][1]
    bound = 3.0 * e + 0.2
    print("  CPU ratio monitor / empty frame: %.2f; bound 3 x empty + 0.2 %% = %.3f %%: %s"
          % (m / e if e > 0 else float("inf"), bound, "met" if m <= bound else "NOT MET"))
    t = rows["empty+timers"][1]
    print("  monitor beyond an empty frame with the same two timers: %+.3f %% of a core (%.2f x)"
          % (m - t, m / t if t > 0 else float("inf")))
    print("  paints: monitor %.2f/s, empty frame %.2f/s: %s"
          % (rows["monitor"][0], rows["empty frame"][0],
             "none" if figures["monitor"][0] == 0 else "NOT ZERO"))


def idle(seconds):
    settle = 15  # the start-up camera ease takes about ten seconds to come to rest
    home = scratch_home()
    try:
        # A recording that holds nothing ends at once: the window then reads nothing at all.
        quiet = os.path.join(home, "quiet.txt")
        with open(quiet, "w") as f:
            f.write("#title nothing happens\n")
        report_idle("Idle, disconnected (%d s after %d s to settle):" % (seconds, settle),
                    run_idle(seconds, settle, quiet, home))

        sim = subprocess.Popen([SIM, "--kind", "plain", "--population", "house", "--tcp", "0",
                                "--quiet"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        try:
            where = sim.stdout.readline().split()
            if len(where) != 2 or where[0] != "tcp":
                sys.exit("panel-sim did not say where it listens")
            host, port = where[1].split(":")
            report_idle("Idle, connected to a quiet panel (%d s after %d s to settle):"
                        % (seconds, settle),
                        run_idle(seconds, settle, "tcp://%s:%s" % (host, port), home))
        finally:
            sim.terminate()
            sim.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def first_paint_ms(command, env):
    start = time.monotonic_ns()
    out = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                         text=True, timeout=60).stdout.split()
    if len(out) != 2 or out[0] != "first-paint":
        sys.exit("%s printed no first paint: %r" % (command[0], out))
    return (int(out[1]) - start) / 1e6


def startup(runs, situation):
    home = scratch_home()
    try:
        quiet = os.path.join(home, "quiet.txt")
        with open(quiet, "w") as f:
            f.write("#title nothing happens\n")
        env = environment(home)
        if situation == "in-use":
            # A program of the toolkit has run: the display holds what the first one leaves
            # there, the keyboard map and the visuals it found, as on a desktop.
            first_paint_ms([EMPTY, "--first-paint"], env)
        monitor, empty = [], []
        # Alternated, so that a busy moment of the machine falls on both alike.
        for _ in range(runs):
            empty.append(first_paint_ms([EMPTY, "--first-paint"], env))
            monitor.append(first_paint_ms([MONITOR, "--first-paint", quiet], env))
        m, e = statistics.median(monitor), statistics.median(empty)
        where = ("a display that starts afresh for every run" if situation == "fresh"
                 else "a display in use, as a desktop's")
        print("Start-up to the first painted window on %s, median of %d runs:" % (where, runs))
        print("  monitor      %7.1f ms  (fastest %7.1f ms)" % (m, min(monitor)))
        print("  empty frame  %7.1f ms  (fastest %7.1f ms)" % (e, min(empty)))
        print("  ratio monitor / empty frame: %.2f (bound 1.2): %s"
              % (m / e, "met" if m <= 1.2 * e else "NOT MET"))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("idle", "startup"):
        sys.exit(__doc__)
    for path in (MONITOR, EMPTY) + ((SIM,) if sys.argv[1] == "idle" else ()):
        if not os.access(path, os.X_OK):
            sys.exit("%s is not built (cmake --build build --target %s)"
                     % (path, os.path.basename(path)))
    if sys.argv[1] == "idle":
        idle(int(sys.argv[2]) if len(sys.argv) > 2 else 30)
    else:
        situation = sys.argv[3] if len(sys.argv) > 3 else "fresh"
        if situation not in ("fresh", "in-use"):
            sys.exit(__doc__)
        startup(int(sys.argv[2]) if len(sys.argv) > 2 else 11, situation)


if __name__ == "__main__":
    main()
