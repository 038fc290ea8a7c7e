#!/usr/bin/env python3
"""Runs the cases of bench/run and prints their wall times, peak memory and
ratios against the goals. bench/run builds the binaries and makes the input
files first; this script only measures.

Each case runs once under GNU time (`/usr/bin/time -f %M`) for its peak
resident memory; that run also warms up the binary and is not timed. Then
the cases take turns, one run each per round, for the timed runs. A timed
run is started with posix_spawn and reaped with wait4, so its wall time
holds only the command itself and its own process start. (GNU time is not
used for the timing: its figure has 10 ms steps and its own start adds more
than the short cases take. Nor is wait4's ru_maxrss used for the memory:
a child started from this Python process inherits Python's high-water mark.)
"""

import argparse
import filecmp
import os
import shutil
import statistics
import struct
import sys
import time

GNU_TIME = "/usr/bin/time"


def fail(message):
    print(f"bench: {message}", file=sys.stderr)
    sys.exit(1)


def wave_info(path):
    """Channels, bits, rate and seconds of a plain 44-byte-header WAVE file."""
    with open(path, "rb") as f:
        header = f.read(44)
    if len(header) < 44 or header[0:4] != b"RIFF" or header[8:12] != b"WAVE" or header[36:40] != b"data":
        fail(f"{path}: not a plain 44-byte-header WAVE file")
    channels, rate, byte_rate, _, bits = struct.unpack_from("<HIIHH", header, 22)
    (data_size,) = struct.unpack_from("<I", header, 40)
    return channels, bits, rate, data_size / byte_rate


class Case:
    def __init__(self, key, label, argv, runs):
        self.key = key
        self.label = label
        self.argv = argv
        self.runs = runs
        self.times = []
        self.peak_kib = None
        self.memory_runs = 1
        self.cwd = None


def spawn(argv, cwd, err_path):
    """Runs argv in cwd with output to /dev/null (stderr to err_path); returns
    (wall seconds, exit code)."""
    os.chdir(cwd)
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
        (os.POSIX_SPAWN_OPEN, 2, err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
    ]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status, _ = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    return elapsed, os.waitstatus_to_exitcode(status)


def run_checked(case, argv):
    err_path = os.path.join(case.cwd, "stderr.txt")
    elapsed, code = spawn(argv, case.cwd, err_path)
    if code != 0:
        with open(err_path, "rb") as f:
            tail = f.read()[-2000:].decode("cp932", errors="replace")
        fail(f"({case.key}) exited with {code}: {' '.join(case.argv)}\n{tail}")
    return elapsed


def measure_memory(case):
    """The peak resident memory of the case: of one run, or the median of
    case.memory_runs runs where that is compared."""
    peaks = []
    for _ in range(case.memory_runs):
        rss_path = os.path.join(case.cwd, "rss.txt")
        run_checked(case, [GNU_TIME, "-f", "%M", "-o", rss_path] + case.argv)
        with open(rss_path) as f:
            lines = [line.strip() for line in f if line.strip()]
        peaks.append(int(lines[-1]))
    case.peak_kib = statistics.median(peaks)


def ms(seconds):
    return f"{seconds * 1000:.1f}"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--korvane", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--ffmpeg", default="")
    parser.add_argument("--big", required=True, help="the 60-minute stereo 16-bit file")
    parser.add_argument("--short", required=True, help="the 10-second stereo 16-bit file")
    parser.add_argument("--mono", required=True, help="the 10-minute mono 8-bit file")
    parser.add_argument("--wide", required=True, help="the stereo 16-bit file of 10 million frames and more")
    parser.add_argument("--work", required=True, help="scratch folder the runs write their pictures in")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--slow-runs", type=int, default=3)
    args = parser.parse_args()
    if not os.access(GNU_TIME, os.X_OK):
        fail(f"{GNU_TIME} is missing (Debian package 'time')")

    big = wave_info(args.big)
    short = wave_info(args.short)
    mono = wave_info(args.mono)
    span = 1.1
    big_mid = f"{big[3] / 2 - span / 2:.3f}"
    short_mid = f"{short[3] / 2 - span / 2:.3f}"
    size = ["800", "200"]
    cat = shutil.which("cat") or "/bin/cat"

    cases = [
        Case("a", "korvane, whole 60-min file, 800x200", [args.korvane, args.big, "0", "3600"] + size, args.runs),
        Case("b", f"korvane, 1.1 s at {big_mid} s of the 60-min file", [args.korvane, args.big, big_mid, "1.1"] + size,
             args.runs),
        Case("c", f"korvane, 1.1 s at {short_mid} s of the 10-s file",
             [args.korvane, args.short, short_mid, "1.1"] + size, args.runs),
        Case("d", "cat 60-min file > /dev/null", [cat, args.big], args.runs),
    ]
    if args.ffmpeg:
        cases.append(Case("e", "ffmpeg showwavespic, whole 60-min file", [
            args.ffmpeg, "-nostdin", "-v", "error", "-y", "-i", args.big, "-filter_complex",
            "showwavespic=s=800x200:split_channels=1:filter=peak", "-frames:v", "1", "wave.png"
        ], args.slow_runs))
    cases.append(Case("f-ref", "korvane-reference, whole 10-min mono 8-bit",
                      [args.reference, args.mono, "0", "600"] + size, args.slow_runs))
    cases.append(Case("f-fast", "korvane, whole 10-min mono 8-bit", [args.korvane, args.mono, "0", "600"] + size,
                      args.runs))
    # A picture wider than the range has frames: columns hold a frame or
    # none, and korvane draws the frames' segments as the reference does.
    wide = [args.wide, "0", "1000", "20000000", "1"]
    cases.append(Case("g-ref", "korvane-reference, 10 M stereo frames, 20000000x1", [args.reference] + wide,
                      args.slow_runs))
    cases.append(Case("g-fast", "korvane, 10 M stereo frames, 20000000x1", [args.korvane] + wide, args.slow_runs))
    for case in cases[-2:]:
        case.memory_runs = args.slow_runs
    by_key = {c.key: c for c in cases}

    for case in cases:
        case.cwd = os.path.join(args.work, case.key)
        shutil.rmtree(case.cwd, ignore_errors=True)
        os.makedirs(case.cwd)

    print("peak memory (under GNU time, also the warm-up: one run each, the median of the slow runs' count for (g)) ...",
          flush=True)
    for case in cases:
        measure_memory(case)
    rounds = max(c.runs for c in cases)
    for r in range(rounds):
        print(f"timed round {r + 1}/{rounds} ...", flush=True)
        for case in cases:
            if r < case.runs:
                case.times.append(run_checked(case, case.argv))

    identical = filecmp.cmp(os.path.join(by_key["f-ref"].cwd, "monoWave.bmp"),
                            os.path.join(by_key["f-fast"].cwd, "monoWave.bmp"), shallow=False)
    identical_wide = all(filecmp.cmp(os.path.join(by_key["g-ref"].cwd, name),
                                     os.path.join(by_key["g-fast"].cwd, name), shallow=False)
                         for name in ("leftWave.bmp", "rightWave.bmp"))

    print()
    print(f"{'case':<52} {'runs':>4} {'median ms':>10} {'min..max ms':>19} {'peak RSS':>10}")
    for case in cases:
        key = {"f-ref": "(f)", "f-fast": "", "g-ref": "(g)", "g-fast": ""}.get(case.key, f"({case.key})")
        spread = f"{ms(min(case.times))}..{ms(max(case.times))}"
        print(f"{key:<4}{case.label:<48} {case.runs:>4} {ms(statistics.median(case.times)):>10} {spread:>19} "
              f"{mib(case.peak_kib):>10}")
        if case.key == "d" and "e" not in by_key:
            print("(e) skipped: ffmpeg not found")
    print(f"    pictures of korvane-reference and korvane (f): {'identical' if identical else 'DIFFERENT'}")
    print(f"    pictures of korvane-reference and korvane (g): {'identical' if identical_wide else 'DIFFERENT'}")

    def median(key):
        return statistics.median(by_key[key].times)

    def verdict(ok):
        return "MET" if ok else "NOT MET"

    rows = []
    a_d = median("a") / median("d")
    rows.append(("a/d  whole file vs. cat", f"{a_d:.2f}", "at most 2.5 (aim 2)", verdict(a_d <= 2.5)))
    b_c = median("b") / median("c")
    rows.append(("b/c  1.1 s of 60 min vs. of 10 s", f"{b_c:.2f}", "at most 2", verdict(b_c <= 2)))
    for key in ("a", "b"):
        peak = by_key[key].peak_kib
        rows.append((f"peak RSS ({key})", mib(peak), "under 32 MiB", verdict(peak < 32 * 1024)))
    if "e" in by_key:
        e_a = median("e") / median("a")
        rows.append(("e/a  ffmpeg vs. korvane", f"{e_a:.1f}", "at least 20", verdict(e_a >= 20)))
    else:
        rows.append(("e/a  ffmpeg vs. korvane", "-", "at least 20", "skipped (no ffmpeg)"))
    f = median("f-ref") / median("f-fast")
    rows.append(("f    reference vs. korvane", f"{f:.1f}", "at least 20", verdict(f >= 20)))
    g_time = median("g-fast") / median("g-ref")
    rows.append(("g    korvane vs. reference, time", f"{g_time:.2f}", "at most 1.25", verdict(g_time <= 1.25)))
    g_memory = by_key["g-fast"].peak_kib / by_key["g-ref"].peak_kib
    rows.append(("g    korvane vs. reference, memory", f"{g_memory:.2f}", "at most 1.25", verdict(g_memory <= 1.25)))

    print()
    print(f"{'ratio':<36} {'measured':>10}   {'goal':<22} verdict")
    for name, value, goal, result in rows:
        print(f"{name:<36} {value:>10}   {goal:<22} {result}")
    return 0 if identical and identical_wide else 1


if __name__ == "__main__":
    sys.exit(main())
