#!/usr/bin/env python3
"""Where the real window opens under Xvfb: without --scale at the largest
whole scale that fits the screen, with one that does not fit at least with
its top-left corner on the screen.

    window_place.py --glyphed PATH     exit 77 (skipped) without Xvfb or xdotool
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xwindow import find_window, wait_for_server  # noqa: E402

# screen, options, the window's x, y, width, height
CASES = [
    ("800x600", [], (80, 100, 640, 400)),
    ("2000x1300", [], (40, 50, 1920, 1200)),
    ("1400x1000", ["--scale", "3"], (0, 0, 1920, 1200)),
    ("1400x1000", ["--scale", "1"], (380, 300, 640, 400)),
]


def start_xvfb(screen):
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen + "x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(w)
    got = b""
    while not got.endswith(b"\n"):  # the number, then its newline
        part = os.read(r, 16)
        assert part, "Xvfb ended before it named its display"
        got += part
    os.close(r)
    return xvfb, ":" + got.decode().strip()


def geometry(glyphed, options, env, folder):
    """x, y, width, height of the window, or None when SDL found no display."""
    app = subprocess.Popen([glyphed, *options], cwd=folder, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        wid = find_window(app, env)
        if wid is None:
            return None
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env,
                             capture_output=True, text=True, check=True).stdout
        g = dict(line.split("=", 1) for line in out.split())
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
    finally:
        app.kill()
        app.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--glyphed", required=True)
    glyphed = os.path.abspath(ap.parse_args().glyphed)
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"skipped: no {tool}")
            return 77
    folder = tempfile.mkdtemp(prefix="glyphed-place-")
    failed = 0
    for screen, options, want in CASES:
        xvfb, display = start_xvfb(screen)
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        try:
            wait_for_server(xvfb, env)
            # On a loaded machine SDL now and then misses a fresh server.
            for _ in range(3):
                got = geometry(glyphed, options, env, folder)
                if got is not None:
                    break
        finally:
            xvfb.terminate()
            xvfb.wait()
        ok = got == want
        failed += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {screen} {' '.join(options) or '(no --scale)'}: {got}, want {want}")
    shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
