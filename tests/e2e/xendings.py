#!/usr/bin/env python3
"""Every way the window can end without Alt+X, under Xvfb: the signals that
end a program, and the display going away (the server ended, the window's
connection killed, the window destroyed by another client). Each keeps the
changed set; a lost display ends with its own code, which `make run` takes
as a failure.

    xendings.py --glyphed PATH     exit 77 (skipped) without Xvfb or xdotool
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import xwindow  # noqa: E402

# Saved, then changed again: the title says when the last change is in.
CHANGED = [*e2e.newset(8, 8, 1), *e2e.paint([(0, 0)]), *e2e.save("a.gly"), *e2e.paint([(1, 1)])]
EXIT_DISPLAY_LOST = 4

# How each end is brought about, and the exit code it gives.
ENDS = {f"SIG{s.name[3:]}": (s, 1) for s in (signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE, signal.SIGUSR1,
                                             signal.SIGALRM)}
ENDS.update({"the server ended": ("server", EXIT_DISPLAY_LOST),
             "the connection killed": ("windowkill", EXIT_DISPLAY_LOST),
             "the window destroyed": ("windowclose", EXIT_DISPLAY_LOST)})


def end_one(glyphed, how):
    xvfb, display = xwindow.start_xvfb()
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_STATE_HOME=state)
    app = None
    try:
        xwindow.wait_for_server(xvfb, env)
        app, wid = xwindow.open_window(glyphed, tempfile.mkdtemp(prefix="glyphed-x-"), env)
        xwindow.type_lines(CHANGED, env)
        # The last key has reached the program once the title shows the change.
        for _ in range(200):
            title = subprocess.run(["xdotool", "getwindowname", wid], env=env, capture_output=True,
                                   text=True).stdout.strip()
            if title == "a.gly* - glyphed":
                break
            time.sleep(0.05)
        assert title == "a.gly* - glyphed", f"title {title!r}"
        if how == "server":
            xvfb.terminate()
        elif isinstance(how, str):
            subprocess.run(["xdotool", how, wid], env=env, check=True)
        else:
            app.send_signal(how)
        rc = app.wait(timeout=30)
        return rc, app.stderr.read(), e2e.kept_set(state)
    finally:
        if app is not None and app.poll() is None:
            app.kill()
        if xvfb.poll() is None:
            xvfb.terminate()
        xvfb.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--glyphed", required=True)
    a = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"skipped: no {tool}")
            return 77
    glyphed = os.path.abspath(a.glyphed)
    want = e2e.block(8, 8, {(0, 0), (1, 1)})
    for name, (how, code) in ENDS.items():
        rc, err, kept = end_one(glyphed, how)
        assert rc == code, f"{name}: exit code {rc}: {err}"
        assert kept == want, f"{name}: the set kept is {kept.hex()}"
        print(f"ok   {name}: exit {rc}, the set kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
