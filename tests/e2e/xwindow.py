#!/usr/bin/env python3
"""One user session in the real window under Xvfb, typed and moused with
xdotool, and the same session through the headless player: the X screenshot
of the window must show exactly the headless screen, and both save the same
file (a glyph painted by keys and one painted by a mouse stroke); in the
save dialog the cursor blinks with nothing typed.

    xwindow.py --glyphed PATH     exit 77 (skipped) without Xvfb or xdotool
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

SESSION = ["move 20 20", *e2e.newset(16, 16, 30),
           *e2e.paint([(0, 0), (1, 1), (2, 2), (8, 3), (15, 15)]),
           "key Right", "key Right", "key Alt+c", "key Down", "key Alt+v", "key Alt+i",
           *e2e.moves(12, 0), *e2e.paint([(3, 5), (4, 5)]),
           # A stroke by the mouse on the next glyph: cells (1, 1) to (9, 6), then (9, 12).
           "key Right", "key Enter", "move 325 55", "press button", "move 405 105", "move 405 165",
           "release button", "move 100 300", "key Enter",
           *e2e.save("x.gly")]

XKEYS = {"Enter": "Return", "Esc": "Escape", "Alt": "alt", "Space": "space"}


def xdotool_args(line, wid):
    """The xdotool command for one script line."""
    word, _, rest = line.partition(" ")
    if word == "type":
        return ["type", "--delay", "40", rest]
    if word == "move":
        return ["mousemove", "--window", wid, *rest.split()]
    if line in ("press button", "release button"):
        return ["mousedown" if word == "press" else "mouseup", "1"]
    assert word == "key", line
    parts = [XKEYS.get(p, p) for p in rest.split("+")]
    return ["key", "--delay", "40", "+".join(parts)]


def lit_pixels_of_png(path):
    """640 x 400 zeros and ones from a PNG, lit where it is bright."""
    raw = subprocess.run(["convert", path, "-colorspace", "gray", "-depth", "8", "gray:-"],
                         capture_output=True, check=True).stdout
    assert len(raw) == 640 * 400, f"{path}: {len(raw)} pixels"
    return bytes(1 if b > 127 else 0 for b in raw)


def lit_pixels_of_dump(screen):
    return bytes(screen.pixel(x, y) for y in range(400) for x in range(640))


def start_xvfb():
    """A fresh X server of its own: (the process, its display name)."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(w)
    # Xvfb writes the number and then its newline; closing the pipe before
    # the newline is in makes its second write fail, and the server quits.
    got = b""
    while not got.endswith(b"\n"):
        part = os.read(r, 16)
        assert part, "Xvfb ended before it named its display"
        got += part
    os.close(r)
    return xvfb, ":" + got.decode().strip()


def wait_for_server(xvfb, env, seconds=30):
    """Until the X server takes a client: on a loaded machine it may still be
    starting when it has named its display."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        assert xvfb.poll() is None, f"Xvfb ended ({xvfb.returncode}): {xvfb.stderr.read()}"
        if subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True).returncode == 0:
            return
        time.sleep(0.05)
    raise AssertionError(f"the X server on {env['DISPLAY']} took no client in {seconds} s")


def find_window(app, env, seconds=30):
    """The editor's window once it is mapped; polled, since on a loaded
    machine the program may take a while to show it."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if app.poll() == 3:
            return None  # no display after all
        assert app.poll() is None, f"the window ended early ({app.returncode}): {app.stderr.read()}"
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "glyphed"],
                               env=env, capture_output=True, text=True, timeout=10)
        if found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.1)
    raise AssertionError(f"no glyphed window after {seconds} s: {found.stderr}")


def open_window(glyphed, folder, env):
    """The editor in its window, mapped and focused: (the process, its id)."""
    # On a loaded machine SDL now and then fails to attach to the fresh
    # server and says there is no display (exit 3): start it again.
    for attempt in range(3):
        app = subprocess.Popen([glyphed, "--scale", "1"], cwd=folder, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wid = find_window(app, env)
        if wid is not None:
            break
        time.sleep(0.5)
    assert wid is not None, f"no window in 3 starts: {app.stderr.read()}"
    subprocess.run(["xdotool", "mousemove", "--window", wid, "20", "20"], env=env, check=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=env, check=True)
    time.sleep(0.5)
    return app, wid


def type_lines(lines, env, wid=None):
    for line in lines:
        subprocess.run(["xdotool", *xdotool_args(line, wid)], env=env, check=True)
        time.sleep(0.05)


def check_blink(wid, env, folder):
    """In the save dialog, with nothing typed, the cursor blinks: the window
    changes within one cell and back, without a key or a mouse move."""
    subprocess.run(["xdotool", "key", "alt+s"], env=env, check=True)
    time.sleep(0.5)
    shot = os.path.join(folder, "blink.png")
    seen = []
    deadline = time.monotonic() + 10
    while len(seen) < 3 and time.monotonic() < deadline:
        subprocess.run(["import", "-window", wid, shot], env=env, check=True)
        got = lit_pixels_of_png(shot)
        if not seen or got != seen[-1]:
            seen.append(got)
    assert len(seen) == 3, "the cursor did not blink in the window's dialog"
    assert seen[0] == seen[2], "the blink did not come back"
    changed = [i for i in range(len(seen[0])) if seen[0][i] != seen[1][i]]
    xs, ys = [i % 640 for i in changed], [i // 640 for i in changed]
    assert max(xs) - min(xs) < 16 and max(ys) - min(ys) < 16, "more than the cursor's cell changed"
    subprocess.run(["xdotool", "key", "Escape"], env=env, check=True)
    time.sleep(0.3)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--glyphed", required=True)
    a = ap.parse_args()
    glyphed = os.path.abspath(a.glyphed)
    e2e.GLYPHED = glyphed
    for tool in ("Xvfb", "xdotool", "convert", "import"):
        if shutil.which(tool) is None:
            print(f"skipped: no {tool}")
            return 77

    headless = e2e.session([*SESSION, "dump screen.bin", "key Alt+x"])
    assert headless.rc == 1, headless.rc
    want = lit_pixels_of_dump(headless.dump("screen.bin"))

    folder = tempfile.mkdtemp(prefix="glyphed-x-")
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
               XDG_STATE_HOME=tempfile.mkdtemp(prefix="glyphed-state-"))
    app = None
    try:
        wait_for_server(xvfb, env)
        app, wid = open_window(glyphed, folder, env)
        type_lines(SESSION, env, wid)
        time.sleep(1.0)
        shot = os.path.join(folder, "window.png")
        subprocess.run(["import", "-window", wid, shot], env=env, check=True)
        # The title names the saved set, without the * of unsaved changes.
        title = subprocess.run(["xdotool", "getwindowname", wid], env=env, capture_output=True,
                               text=True, check=True).stdout.strip()
        assert title == "x.gly - glyphed", f"window title {title!r}"
        check_blink(wid, env, folder)
        subprocess.run(["xdotool", "key", "alt+x"], env=env, check=True)
        rc = app.wait(timeout=20)
        assert rc == 1, f"window exit code {rc}: {app.stderr.read()}"
        got = lit_pixels_of_png(shot)
        diff = sum(1 for p, q in zip(got, want) if p != q)
        assert diff == 0, f"the window differs from the headless screen in {diff} pixels"
        with open(os.path.join(folder, "x.gly"), "rb") as f:
            assert f.read() == headless.file("x.gly"), "the window saved another file"
    finally:
        if app is not None and app.poll() is None:
            app.kill()
        xvfb.terminate()
        xvfb.wait()
    print("ok   window session matches the headless one")
    return 0


if __name__ == "__main__":
    sys.exit(main())
