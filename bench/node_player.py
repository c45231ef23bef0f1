#!/usr/bin/env python3
"""The headless player's time for one key script, native and under node
(the wasm build the page runs), fastest of five interleaved runs each:

    ratio player_node_vs_native VALUE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
native = os.path.join(root, "build", "glyphed")
wasm = os.path.join(root, "build-wasm", "glyphed-node.js")
if not os.path.exists(wasm):
    sys.exit("no wasm player: make web")
# Enough work that start-up is not all of it: a set of 2000 glyphs of
# 32 x 32, paged through by a held Down, one glyph drawn in the edit room.
script = os.path.join(tempfile.mkdtemp(prefix="glyphed-bench-"), "script.txt")
with open(script, "w") as f:
    f.write("key Alt+n\ntype 32\nkey Enter\ntype 32\nkey Enter\ntype 2000\nkey Enter\n"
            "repeat Down 4000\nkey Enter\npress d\nrepeat Right 31\nrelease d\nkey Enter\n"
            "repeat Up 4000\nkey Alt+x\n")


def once(cmd):
    folder = tempfile.mkdtemp(prefix="glyphed-bench-")
    try:
        t = time.perf_counter()
        # The changed set it ends with is kept in the run's folder, not the user's.
        subprocess.run([*cmd, "--headless", "--script", script], cwd=folder, check=False,
                       env=dict(os.environ, XDG_STATE_HOME=folder),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - t
    finally:
        shutil.rmtree(folder, ignore_errors=True)


best = {"native": 1e9, "node": 1e9}
for _ in range(5):
    best["native"] = min(best["native"], once([native]))
    best["node"] = min(best["node"], once(["node", wasm]))
print(f"player_native_s {best['native']:.3f}")
print(f"player_node_s {best['node']:.3f}")
print(f"ratio player_node_vs_native {best['node'] / best['native']:.2f}")
