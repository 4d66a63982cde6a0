#!/usr/bin/env python3
"""Runs the monitor and an empty wxWidgets frame side by side on one display and prints both
figures and their ratio.  Started by bench/idle.sh and bench/startup.sh under Xvfb.

  measure.py idle [SECONDS] [ROUNDS]
                                paints per second and CPU share of a core while nothing
                                changes: disconnected, and connected to a quiet panel-sim;
                                ROUNDS (default 3) runs of each, and their medians, as one
                                run's share of a core swings by a third on a shared machine
  measure.py playback [SECONDS]
                                paints per second once a playback has ended and its units
                                have settled (the house demonstration, ending 15 s after
                                start, in the matrix and in the network view, counted from
                                5 s to 9 s after its end): none is the target
  measure.py memory [SECONDS]   resident memory and the part of it in huge pages, SECONDS
                                (default 30) after start, disconnected: the monitor, the
                                monitor started without its start-up heap tuning, and the
                                empty frame; what the tuning keeps once start-up is over is
                                the first two's difference (at most 2 MB is the target)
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


def quiet_recording(home):
    """A recording that holds nothing: it ends at once, and the window then reads nothing."""
    quiet = os.path.join(home, "quiet.txt")
    with open(quiet, "w") as f:
        f.write("#title nothing happens\n")
    return quiet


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


def shares(figures):
    """Each program's paints per second and CPU share of a core."""
    return {name: (paints * 1000.0 / wall_ms, 100.0 * cpu_ms / wall_ms)
            for name, (paints, cpu_ms, wall_ms) in figures.items()}


def report_idle(title, figures):
    print(title)
    rows = shares(figures)
    for name, (paints, cpu_ms, wall_ms) in figures.items():
        per_s, share = rows[name]
        print("  %-12s %6d paints  %6.2f paints/s  %8.1f ms CPU in %6.1f s  %6.3f %% of a core"
              % (name, paints, per_s, cpu_ms, wall_ms / 1000.0, share))
    m, e = rows["monitor"][1], rows["empty frame"][1]
    bound = 3.0 * e + 0.2
    print("  CPU ratio monitor / empty frame: %.2f; bound 3 x empty + 0.2 %% = %.3f %%: %s"
          % (m / e if e > 0 else float("inf"), bound, "met" if m <= bound else "NOT MET"))
    t = rows["empty+timers"][1]
    print("  monitor beyond an empty frame with the same two timers: %+.3f %% of a core (%.2f x, "
          "target at most 1.5 x: %s)" % (m - t, m / t if t > 0 else float("inf"),
                                         "met" if m <= 1.5 * t else "NOT MET"))
    print("  paints: monitor %.2f/s, empty frame %.2f/s: %s"
          % (rows["monitor"][0], rows["empty frame"][0],
             "none" if figures["monitor"][0] == 0 else "NOT ZERO"))


def report_medians(rounds):
    """The medians of the rounds' shares, and the targets on them."""
    per_round = [shares(r) for r in rounds]

    def median(name, i):
        return statistics.median(r[name][i] for r in per_round)
    m, e, t = (median(n, 1) for n in ("monitor", "empty frame", "empty+timers"))
    ratios = [r["monitor"][1] / r["empty+timers"][1] for r in per_round
              if r["empty+timers"][1] > 0]
    print("  median of %d rounds: monitor %.3f %%, empty frame %.3f %%, empty+timers %.3f %% of a "
          "core; monitor %.2f paints/s" % (len(rounds), m, e, t, median("monitor", 0)))
    print("  median monitor / empty+timers: %.2f x (rounds %s), target at most 1.5 x: %s"
          % (m / t if t > 0 else float("inf"), ", ".join("%.2f" % r for r in ratios),
             "met" if m <= 1.5 * t else "NOT MET"))


def idle_rounds(title, rounds, run):
    figures = []
    for i in range(rounds):
        figures.append(run())
        report_idle("%s, round %d of %d:" % (title, i + 1, rounds), figures[-1])
    report_medians(figures)


def idle(seconds, rounds):
    settle = 15  # the start-up camera ease takes about ten seconds to come to rest
    home = scratch_home()
    try:
        quiet = quiet_recording(home)
        idle_rounds("Idle, disconnected (%d s after %d s to settle)" % (seconds, settle), rounds,
                    lambda: run_idle(seconds, settle, quiet, home))

        sim = subprocess.Popen([SIM, "--kind", "plain", "--population", "house", "--tcp", "0",
                                "--quiet"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        try:
            where = sim.stdout.readline().split()
            if len(where) != 2 or where[0] != "tcp":
                sys.exit("panel-sim did not say where it listens")
            host, port = where[1].split(":")
            idle_rounds("Idle, connected to a quiet panel (%d s after %d s to settle)"
                        % (seconds, settle), rounds,
                        lambda: run_idle(seconds, settle, "tcp://%s:%s" % (host, port), home))
        finally:
            sim.terminate()
            sim.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def demonstration_without_pacing(path, out, script_lines):
    """The shipped demonstration's lines with their times taken out (and without the script
    and control lines that would hold or restart it), so that it has played in a moment."""
    with open(path) as f, open(out, "w") as o:
        for line in f:
            words = line.split()
            if not words or line.startswith("#") or (len(words) > 1 and words[1] in
                                                     ("restart", "button", "wait")):
                continue
            o.write("0.0 " + " ".join(words[1:]) + "\n")
        for line in script_lines:
            o.write(line + "\n")


def playback(seconds):
    # The demonstration plays at once, and its last line ends the playback 15 s later, once the
    # start-up camera ease has come to rest.  Its units glide to their places within some 4 s;
    # 10 s after the end the "Playback finished" line times out and the camera's ease onto the
    # new drawing area takes its last pixel, both of which show.  The count runs in between.
    end, settle = 15, 20
    seconds = min(seconds, 4)
    home = scratch_home()
    try:
        demo = os.path.join(BIN, "quillmardemo-house.txt")
        cases = {"matrix view": ["%d.0 view 0" % end],
                 "network view": ["0.2 view 1", "%d.0 view 1" % end]}
        env = environment(home)
        print("After a playback has ended (%d s from %d s after start; it ends at %d s):"
              % (seconds, settle, end))
        met = True
        for name, script in cases.items():
            played = os.path.join(home, name.replace(" ", "-") + ".txt")
            demonstration_without_pacing(demo, played, script)
            out = subprocess.run([MONITOR, "--idle", str(seconds), "--settle", str(settle), played],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                                 text=True, timeout=seconds + settle + 60).stdout.split()
            if len(out) < 6 or out[0] != "paints":
                sys.exit("the monitor printed no figures: %r" % out)
            paints, cpu_ms, wall_ms = int(out[1]), float(out[3]), float(out[5])
            met = met and paints == 0
            print("  %-13s %6d paints  %6.2f paints/s  %6.3f %% of a core"
                  % (name, paints, paints * 1000.0 / wall_ms, 100.0 * cpu_ms / wall_ms))
        print("  target no repaint once the units have settled: %s" % ("met" if met else "NOT MET"))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def resident_kb(pid):
    """Rss and AnonHugePages of a running process, in kB, from /proc."""
    figures = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and words[0] in ("Rss:", "AnonHugePages:"):
                figures[words[0][:-1]] = int(words[1])
    return figures.get("Rss", 0), figures.get("AnonHugePages", 0)


def memory(seconds):
    home = scratch_home()
    try:
        quiet = quiet_recording(home)
        env = environment(home)
        programs = {
            "monitor": subprocess.Popen([MONITOR, quiet], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env=env),
            "untuned": subprocess.Popen([MONITOR, "--untuned", quiet], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env=env),
            "empty frame": subprocess.Popen([EMPTY], stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, env=env),
        }
        try:
            time.sleep(seconds)
            print("Resident memory %d s after start, disconnected:" % seconds)
            rows = {}
            for name, p in programs.items():
                if p.poll() is not None:
                    sys.exit("%s ended before it was measured" % name)
                rows[name] = resident_kb(p.pid)
                print("  %-12s %8.1f MB resident, %6.1f MB of it in huge pages"
                      % (name, rows[name][0] / 1024.0, rows[name][1] / 1024.0))
            rss, huge = rows["monitor"]
            kept = (rss - rows["untuned"][0]) / 1024.0
            print("  monitor beyond the empty frame: %+.1f MB, of it %.1f MB in huge pages"
                  % ((rss - rows["empty frame"][0]) / 1024.0, huge / 1024.0))
            print("  kept by the start-up heap tuning (monitor beyond untuned): %+.1f MB "
                  "(target at most 2 MB: %s)" % (kept, "met" if kept <= 2.0 else "NOT MET"))
        finally:
            for p in programs.values():
                p.terminate()
                p.wait()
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
        quiet = quiet_recording(home)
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
    if len(sys.argv) < 2 or sys.argv[1] not in ("idle", "playback", "memory", "startup"):
        sys.exit(__doc__)
    for path in (MONITOR, EMPTY) + ((SIM,) if sys.argv[1] == "idle" else ()):
        if not os.access(path, os.X_OK):
            sys.exit("%s is not built (cmake --build build --target %s)"
                     % (path, os.path.basename(path)))
    if sys.argv[1] == "idle":
        idle(int(sys.argv[2]) if len(sys.argv) > 2 else 30,
             max(1, int(sys.argv[3])) if len(sys.argv) > 3 else 3)
    elif sys.argv[1] == "playback":
        playback(int(sys.argv[2]) if len(sys.argv) > 2 else 4)
    elif sys.argv[1] == "memory":
        memory(int(sys.argv[2]) if len(sys.argv) > 2 else 30)
    else:
        situation = sys.argv[3] if len(sys.argv) > 3 else "fresh"
        if situation not in ("fresh", "in-use"):
            sys.exit(__doc__)
        startup(int(sys.argv[2]) if len(sys.argv) > 2 else 11, situation)


if __name__ == "__main__":
    main()
