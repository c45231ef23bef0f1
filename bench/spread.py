#!/usr/bin/env python3
"""Runs `make bench` N times in a row (each run in its own shuffled order:
make bench interleaves the benchmarks at random) and prints, for every
ratio and value line, its min, median and max over the runs and its
spread, max/min - 1:

    bench/spread.py [-n 10] [--out DIR] [--] [COMMAND ...]

COMMAND (default: make bench) is run from the repository's root; every
run's output is kept in DIR (default: a new folder in the temporary one),
with the machine's load before and after it.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
line = re.compile(r"^(ratio|value) (\S+) (\S+)$")


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=10)
    ap.add_argument("--out")
    ap.add_argument("command", nargs="*")
    args = ap.parse_args()
    command = args.command or ["make", "bench"]
    out = args.out or tempfile.mkdtemp(prefix="glyphed-spread-")
    os.makedirs(out, exist_ok=True)
    figures = {}  # (kind, name) -> one figure a run
    failed = 0
    for run in range(1, args.n + 1):
        before, t0 = load(), time.time()
        with open(os.path.join(out, f"run{run}.txt"), "w") as log:
            code = subprocess.run(command, cwd=root, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True)
            log.write(code.stdout)
        seconds, after = time.time() - t0, load()
        found = 0
        for text in code.stdout.splitlines():
            m = line.match(text.strip())
            if m:
                figures.setdefault((m[1], m[2]), []).append(float(m[3]))
                found += 1
        failed += code.returncode != 0
        print(f"run {run}: exit {code.returncode}, {seconds:.0f} s, load {before:.1f} -> {after:.1f}, "
              f"{found} lines", flush=True)
    print(f"\n{'line':46} {'runs':>4} {'min':>8} {'median':>8} {'max':>8} {'spread':>7}")
    worst = []
    for (kind, name), v in sorted(figures.items(), key=lambda kv: kv[0][1]):
        lo, hi = min(v), max(v)
        spread = hi / lo - 1 if lo > 0 else float("inf")
        worst.append(spread)
        print(f"{kind[0]} {name:44} {len(v):4} {lo:8.4g} {statistics.median(v):8.4g} {hi:8.4g} "
              f"{spread * 100:6.1f}%")
    within = sum(s <= 0.20 for s in worst)
    print(f"\n{within} of {len(worst)} lines within 20 %; {failed} of {args.n} runs failed; outputs in {out}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
