#!/usr/bin/env python3
"""The headless player's time for one key script, native and under node
(the wasm build the page runs), whole process against whole process in
turns, seven pairs; the median of the pairs' ratios of processor time:

    ratio player_node_vs_native VALUE
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
native = os.path.join(root, "build", "glyphed")
wasm = os.path.join(root, "build-wasm", "glyphed-node.js")
if not os.path.exists(wasm):
    sys.exit("no wasm player: make web")


def once(cmd, script, folder):
    """Processor seconds (user + system) of one run of cmd, in a folder of
    its own that is also its state folder (the set it leaves changed goes
    to a recovery file there, which the next run must not find)."""
    with tempfile.TemporaryDirectory(dir=folder) as own:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([*cmd, "--headless", "--script", script], cwd=own, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, XDG_STATE_HOME=own))
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


with tempfile.TemporaryDirectory(prefix="glyphed-bench-") as folder:
    # Enough work that start-up is not all of it: a set of 2000 glyphs of
    # 32 x 32, paged through by a held Down, one glyph drawn in the edit room.
    script = os.path.join(folder, "script.txt")
    with open(script, "w") as f:
        f.write("key Alt+n\ntype 32\nkey Enter\ntype 32\nkey Enter\ntype 2000\nkey Enter\n"
                "repeat Down 4000\nkey Enter\npress d\nrepeat Right 31\nrelease d\nkey Enter\n"
                "repeat Up 4000\nkey Alt+x\n")
    times = {"native": [], "node": []}
    ratios = []
    once([native], script, folder), once(["node", wasm], script, folder)  # warm-up
    for _ in range(7):
        a = once(["node", wasm], script, folder)
        b = once([native], script, folder)
        times["node"].append(a)
        times["native"].append(b)
        ratios.append(a / b)
print(f"player_native_s {statistics.median(times['native']):.3f}")
print(f"player_node_s {statistics.median(times['node']):.3f}")
print(f"ratio player_node_vs_native {statistics.median(ratios):.2f}")
