#!/usr/bin/python3
"""The editor's page in headless Chromium, typed by real key events.

Plays session.txt through the headless player and, key by key, through the
browser; then the canvas must equal the player's screen pixel for pixel, and
the sets saved in the browser (one under a Hangul name typed on the two-set
layout), once downloaded, must equal the player's files byte for byte.
Then the page is opened again: the saved sets are still in its folder, a BDF
uploaded through the page loads (upload.txt), and the changed set it was
left with when the page closed is offered at the next start (recover.txt),
and in its save dialog the cursor blinks on the canvas.
Last, in a fresh browser, mouse.txt: strokes by the mouse and by touch,
Alt+N, Alt+S and Alt+U by the page's buttons, the canvas and the saved file
equal to the player's; at the end the page says the program ended and its
button starts it again on the same folder.

    browser.py --glyphed BUILD-WEB/glyphed-node.js --script-keys PATH --web BUILD-WEB
Exits 77 (skipped) when chromium is not installed.
"""

import argparse
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from e2e import LIST_AREA, Screen  # noqa: E402  (the dump's layout and the screen's areas)

SAVED = ["web.fnt", "한.fnt"]


def serve(folder):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=folder)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


def dump_bits(data):
    """640 x 400 bits of a display page dump, as the canvas shows them."""
    scr = Screen(data)
    return bytes(scr.pixel(x, y) for y in range(400) for x in range(640))


def settle(b):
    """Waits until the page and the program have taken every key and the
    screen has stopped changing for a few frames."""
    b.wait_for("Module.glyphedKeys.length === 0 && Module.glyphedMouse.length === 0 && "
               "Module._web_keys_pending() === 0")
    last, still = None, 0
    while still < 5:
        time.sleep(0.02)
        now = b.eval("Module.glyphedFrames")
        still = still + 1 if now == last else 0
        last = now


def screen(b):
    return bytes(b.eval("Array.from(Module.glyphedLastBits())"))


def canvas_pixels(b, folder):
    """640 x 400 zeros and ones: the canvas as the browser shows it, lit
    where bright (it is drawn through an offscreen canvas, which the page
    cannot read back)."""
    x, y, w, h = b.eval("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                        " return [r.left, r.top, r.width, r.height]; })()")
    shot = b.call("Page.captureScreenshot", format="png",
                  clip={"x": x, "y": y, "width": w, "height": h, "scale": 1})["data"]
    path = os.path.join(folder, "canvas.png")
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot))
    raw = subprocess.run(["convert", path, "-sample", "640x400!", "-colorspace", "gray", "-depth", "8", "gray:-"],
                         capture_output=True, check=True).stdout
    return bytes(1 if v > 127 else 0 for v in raw)


def check_blink(b, folder):
    """In a dialog the cursor blinks with nothing typed: the screen the page
    gets changes within one cell and back, and the canvas shows it."""
    for code, down in (("AltLeft", True), ("KeyS", True), ("KeyS", False), ("AltLeft", False)):
        b.key(code, down)
    settle(b)
    seen = [screen(b)]
    deadline = time.time() + 10
    while len(seen) < 3 and time.time() < deadline:
        bits = screen(b)
        if bits != seen[-1]:
            seen.append(bits)
        time.sleep(0.05)
    assert len(seen) == 3, "the cursor did not blink in the dialog"
    assert seen[0] == seen[2], "the blink did not come back"
    # However long the shot takes, the canvas shows one of the two phases.
    assert canvas_pixels(b, folder) in seen[:2], "the canvas shows neither phase of the screen"
    changed = [i for i in range(len(seen[0])) if seen[0][i] != seen[1][i]]
    xs, ys = [i % 640 for i in changed], [i // 640 for i in changed]
    assert max(xs) - min(xs) < 16 and max(ys) - min(ys) < 16, "more than the cursor's cell changed"
    b.key("Escape", True)
    b.key("Escape", False)
    settle(b)
    print("the dialog's cursor blinks on the canvas")


def page_point(b, x, y):
    """Screen pixel (x, y) in the page's coordinates, at the canvas's scale."""
    r = b.eval("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
               " return [r.left, r.top, r.width, r.height]; })()")
    return r[0] + (x + 0.5) * r[2] / 640, r[1] + (y + 0.5) * r[3] / 400


def click_element(b, selector):
    """A real press and release on the element's middle, as a finger or the mouse gives it."""
    x, y = b.eval(f"(() => {{ const e = document.querySelector({selector!r}); e.scrollIntoView({{block: 'nearest'}});"
                  " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    for t in ("mousePressed", "mouseReleased"):
        b.call("Input.dispatchMouseEvent", type=t, x=x, y=y, button="left", clickCount=1)


def play(b, events, ref, buttons=False):
    """Types the events into the page once it has drawn, and compares each
    dump with the player's. With buttons, an Alt chord of the page's
    command buttons is pressed on its button, and every second stroke of
    the left mouse button is made by touch."""
    b.wait_for("!!Module.glyphedDrawn")
    b.eval("document.getElementById('screen').focus()")
    at, strokes, touching = (0, 0), 0, False
    i = 0
    while i < len(events):
        ev = events[i]
        i += 1
        kind, arg = ev.split(" ", 1)
        chord = events[i:i + 3]
        if (buttons and ev == "down AltLeft" and len(chord) == 3 and chord[0].startswith("down Key")
                and chord[1] == "up" + chord[0][4:] and chord[2] == "up AltLeft"):
            click_element(b, f"button[data-command={chord[0][5:]}]")
            i += 3
            settle(b)
        elif kind in ("down", "up"):
            b.key(arg, kind == "down")
            settle(b)
        elif kind == "move":
            at = page_point(b, *map(int, arg.split()))
            if touching:
                b.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": at[0], "y": at[1]}])
            else:
                b.call("Input.dispatchMouseEvent", type="mouseMoved", x=at[0], y=at[1])
            settle(b)
        elif kind in ("press", "release"):
            button = "left" if arg == "0" else "right"
            # A stroke (a press, then a move) by touch every second time.
            if kind == "press" and buttons and button == "left" and events[i:i + 1] != ["release 0"]:
                touching = strokes % 2 == 0
                strokes += 1
            if touching:
                b.call("Input.dispatchTouchEvent", type="touchStart" if kind == "press" else "touchEnd",
                       touchPoints=[{"x": at[0], "y": at[1]}] if kind == "press" else [])
            else:
                b.call("Input.dispatchMouseEvent", type="mousePressed" if kind == "press" else "mouseReleased",
                       x=at[0], y=at[1], button=button, clickCount=1)
            if kind == "release":
                touching = False
            settle(b)
        elif kind == "wheel":
            b.call("Input.dispatchMouseEvent", type="mouseWheel", x=at[0], y=at[1], deltaX=0,
                   deltaY=100 * int(arg))
            settle(b)
        elif kind == "wait":
            time.sleep(float(arg) / 1000)
        elif kind == "dump":
            settle(b)
            with open(os.path.join(ref, arg), "rb") as f:
                want = dump_bits(f.read())
            got = screen(b)
            if got != want:
                for tag, bits in (("got", got), ("want", want)):
                    with open(f"/tmp/web-{tag}.pgm", "wb") as f:
                        f.write(b"P5 640 400 1\n" + bits)
                diff = sum(1 for i in range(len(want)) if got[i] != want[i])
                raise AssertionError(f"{arg}: the canvas differs from the player's screen "
                                     f"in {diff} pixels")
            print(f"{arg}: canvas equals the player's screen")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--glyphed", required=True)
    ap.add_argument("--script-keys", required=True)
    ap.add_argument("--web", required=True)
    a = ap.parse_args()
    if not shutil.which("chromium"):
        print("chromium is not installed: skipped")
        return 77
    if not os.path.exists(os.path.join(a.web, "glyphed.wasm")):
        print(f"no wasm build in {a.web} (make web): skipped")
        return 77

    # The reference: the same scripts through the headless player, under node
    # when it is the wasm build: the same 32-bit program as the page. Its
    # recovery file stays in the folder, as the page's stays in its storage.
    ref = tempfile.mkdtemp(prefix="glyphed-web-ref-")
    glyphed = os.path.abspath(a.glyphed)
    player = ["node", glyphed] if glyphed.endswith(".js") else [glyphed]
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(ref, "state"))
    bdf = os.path.join(ref, "eng.bdf")
    native = os.path.join(os.path.dirname(a.script_keys), "glyphed")
    subprocess.run([native, "convert", os.path.join(HERE, "..", "..", "fonts", "ENGKOP.FNT"), bdf],
                   check=True, capture_output=True)
    for name in ("session.txt", "upload.txt", "recover.txt"):
        p = subprocess.run([*player, "--headless", "--script", os.path.join(HERE, name)],
                           cwd=ref, env=env, capture_output=True, timeout=120)
        assert p.returncode == 1, (name, p.returncode, p.stderr)
    mouse_ref = os.path.join(ref, "mouse")
    os.makedirs(mouse_ref)
    p = subprocess.run([*player, "--headless", "--script", os.path.join(HERE, "mouse.txt")], cwd=mouse_ref,
                       env=dict(env, XDG_STATE_HOME=os.path.join(mouse_ref, "state")), capture_output=True,
                       timeout=120)
    assert p.returncode == 1, ("mouse.txt", p.returncode, p.stderr)

    # The player did take the kept set back: its thumbnails are the ones the
    # closed session left (so the page's equal screen is no empty start).
    def thumbs(name):
        with open(os.path.join(ref, name), "rb") as f:
            return Screen(f.read()).area(*LIST_AREA)
    assert thumbs("recovered.bin") == thumbs("upload.bin"), "the player offered no recovery"

    def events(name):
        return subprocess.run([a.script_keys, os.path.join(HERE, name)], check=True,
                              capture_output=True, text=True).stdout.splitlines()

    import cdp
    httpd = serve(a.web)
    downloads = tempfile.mkdtemp(prefix="glyphed-web-dl-")
    url = f"http://127.0.0.1:{httpd.server_port}/index.html"
    b = cdp.Browser(url, downloads=downloads)
    try:
        play(b, events("session.txt"), ref)
        for name in SAVED:
            b.eval(f"Module.glyphedDownload({name!r})")
            path = os.path.join(downloads, name)
            with open(os.path.join(ref, name), "rb") as g:
                want = g.read()
            # The browser may name the file before all of it is written.
            deadline = time.time() + 20
            while time.time() < deadline and not (os.path.exists(path) and os.path.getsize(path) >= len(want)):
                time.sleep(0.05)
            with open(path, "rb") as f:
                got = f.read()
            assert got == want, f"{name}: {len(got)} bytes downloaded, the player saved {len(want)}"
            print(f"{name}: downloaded file equals the player's, {len(got)} bytes")

        # A reload keeps the folder; an upload lands in it and loads.
        b.call("Page.navigate", url=url)
        b.wait_for("!!Module.glyphedDrawn")
        kept = b.eval("FS.readdir('/home/glyphed').join('/')").split("/")
        assert all(n in kept for n in SAVED), f"after a reload the folder holds {kept}"
        doc = b.call("DOM.getDocument")
        node = b.call("DOM.querySelector", nodeId=doc["root"]["nodeId"], selector="#upload")
        b.call("DOM.setFileInputFiles", files=[bdf], nodeId=node["nodeId"])
        b.wait_for("FS.analyzePath('/home/glyphed/eng.bdf').exists")
        play(b, events("upload.txt")[:-4], ref)  # the page is closed instead of Alt+X
        # Closing the page keeps the changed set; the next start offers it.
        b.call("Page.navigate", url="about:blank")
        b.call("Page.navigate", url=url)
        play(b, events("recover.txt")[:-4], ref)  # not the Alt+X at the end
        check_blink(b, downloads)
        assert not b.errors, b.errors
    finally:
        b.close()
    b = cdp.Browser(url, downloads=downloads)
    try:
        play(b, events("mouse.txt"), mouse_ref, buttons=True)
        b.wait_for("document.getElementById('again').style.display === 'block'")
        said = b.eval("document.getElementById('status').textContent")
        assert "마쳤습니다" in said and "코드" not in said, said
        b.eval("Module.glyphedDownload('mouse.gly')")
        path = os.path.join(downloads, "mouse.gly")
        deadline = time.time() + 20
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.05)
        with open(path, "rb") as f, open(os.path.join(mouse_ref, "mouse.gly"), "rb") as g:
            assert f.read() == g.read(), "mouse.gly: the downloaded file differs from the player's"
        print("mouse.gly: downloaded file equals the player's")
        # Its button starts the program again, the folder kept.
        b.eval("document.getElementById('again').click(), Module.glyphedDrawn = 0")
        b.wait_for("!!Module.glyphedDrawn && !document.getElementById('again').offsetHeight")
        assert "mouse.gly" in b.eval("FS.readdir('/home/glyphed')"), "the folder went with the restart"
        assert b.eval("document.getElementById('screen').style.width") == "1280px", "not the largest scale"
        assert not b.errors, b.errors
    finally:
        b.close()
        httpd.shutdown()
        shutil.rmtree(downloads, ignore_errors=True)
        if os.environ.get("GLYPHED_KEEP"):
            print("kept", ref)
        else:
            shutil.rmtree(ref, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
