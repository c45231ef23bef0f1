#!/usr/bin/python3
"""Processor share of the editor while it sits idle, one line per state: the
main screen, the edit room and a dialog (its cursor blinks); in the window
under Xvfb, and in the page in headless Chromium: the page's own renderer
(the others the browser keeps are shown beside it), a blank page's floor
before it, and a bare canvas blinking as the cursor does after it.
The time is the scheduler's own count of nanoseconds on a processor, summed
over every thread (/proc/PID/task/*/schedstat), so levels of a hundredth of
a percent show.

    tools/idle_cpu.py [--seconds S] [--settle S] [--window | --page] [--build DIR]

The window needs Xvfb and xdotool and build/glyphed; the page needs chromium,
python3-websocket and `make web` (build-web/).
"""
import argparse
import functools
import glob
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))

# The states, each reached from the one before by these keys (key-script lines).
STATES = [
    ("main screen", "key Alt+n\ntype 16\nkey Enter\ntype 16\nkey Enter\ntype 10\nkey Enter\n"),
    ("edit room", "key Enter\n"),
    ("dialog", "key Esc\nkey Alt+s\n"),
]


def task_ns(pids):
    """Nanoseconds on a processor of every thread of the processes."""
    total = 0
    for pid in pids:
        for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
            try:
                with open(path) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass  # a thread that ended meanwhile
    return total


def share(pids, seconds):
    """Percent of one core the processes took over the next seconds."""
    t0, n0 = time.monotonic(), task_ns(pids())
    time.sleep(seconds)
    t1, n1 = time.monotonic(), task_ns(pids())
    return 100 * (n1 - n0) / ((t1 - t0) * 1e9)


def report(where, state, pct, extra=""):
    print(f"idle CPU {where:6} {state:12} {pct:7.3f}% of one core{extra}", flush=True)


def window(build, seconds, settle):
    glyphed = os.path.join(build, "glyphed")
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"needs {tool}")
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    display = ":" + os.read(r, 64).decode().split()[0]
    os.close(r)
    state = tempfile.mkdtemp(prefix="glyphed-idle-")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_STATE_HOME=state)
    app = None
    try:
        for _ in range(100):
            if subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        log = open(os.path.join(state, "log"), "w+")
        app = subprocess.Popen([glyphed], env=env, cwd=state, stdout=log, stderr=log)
        wid = ""
        for _ in range(100):
            wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "glyphed"], env=env,
                                 capture_output=True, text=True).stdout.split()
            if wid:
                break
            time.sleep(0.1)
        if not wid:
            log.seek(0)
            sys.exit(f"no window on {display}: {log.read()}")
        subprocess.run(["xdotool", "windowfocus", "--sync", wid[0]], env=env)
        for name, keys in STATES:
            for line in keys.splitlines():
                kind, arg = line.split(" ", 1)
                xkeys = {"type": list(arg), "key": [arg.replace("Alt+", "alt+").replace("Esc", "Escape")
                                                    .replace("Enter", "Return")]}[kind]
                subprocess.run(["xdotool", "key", "--delay", "40", *xkeys], env=env)
            time.sleep(settle)
            x0 = task_ns([xvfb.pid])
            pct = share(lambda: [app.pid], seconds)
            x = 100 * (task_ns([xvfb.pid]) - x0) / (seconds * 1e9)
            report("window", name, pct, f" over {seconds:g} s (X server {x:.3f}%)")
    finally:
        if app:
            app.terminate()
            app.wait(10)
        xvfb.terminate()
        xvfb.wait(10)
        shutil.rmtree(state, ignore_errors=True)


def renderers(browser_pid):
    """Chromium's renderer processes under the browser."""
    found = []
    for d in glob.glob("/proc/[0-9]*"):
        try:
            with open(f"{d}/cmdline", "rb") as f:
                cmd = f.read()
            with open(f"{d}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if b"--type=renderer" in cmd and ppid in descendants(browser_pid):
            found.append(int(d.rsplit("/", 1)[1]))
    return found


@functools.lru_cache(maxsize=None)
def _children():
    kids = {}
    for d in glob.glob("/proc/[0-9]*"):
        try:
            with open(f"{d}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        kids.setdefault(ppid, []).append(int(d.rsplit("/", 1)[1]))
    return kids


def descendants(pid):
    kids, out, todo = _children(), {pid}, [pid]
    while todo:
        for k in kids.get(todo.pop(), []):
            if k not in out:
                out.add(k)
                todo.append(k)
    return out


# A bare page that changes one 8 x 16 cell of an offscreen canvas as often
# as the dialog's cursor does: what the browser itself takes for that.
BLINKING = ("data:text/html,<canvas id=c width=640 height=400></canvas><script>"
            "const x=document.getElementById('c').transferControlToOffscreen().getContext('2d');"
            "let on=0;setInterval(()=>{on^=1;x.fillStyle=on?'%23fb0':'%23000';x.fillRect(120,160,8,16)},330)"
            "</script>")


def page(build, seconds, settle):
    web = os.path.join(ROOT, "build-web")
    script_keys = os.path.join(build, "script_keys")
    if not shutil.which("chromium") or not os.path.exists(os.path.join(web, "glyphed.wasm")):
        sys.exit("needs chromium and make web")
    import cdp

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=web))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    b = cdp.Browser("about:blank")
    folder = tempfile.mkdtemp(prefix="glyphed-idle-")

    def all_renderers():
        _children.cache_clear()
        return set(renderers(b.proc.pid))

    def goto(url, ready):
        """The renderer that took url: of those the browser keeps (the blank
        page's for going back, a spare one), the one that worked most while
        the page loaded."""
        before = {pid: task_ns([pid]) for pid in all_renderers()}
        b.call("Page.navigate", url=url)
        ready()
        grew = {pid: task_ns([pid]) - before.get(pid, 0) for pid in all_renderers()}
        return max(grew, key=grew.get)

    try:
        time.sleep(2)
        report("page", "blank page", share(lambda: list(all_renderers()), seconds), f" over {seconds:g} s (the floor)")
        mine = [goto(f"http://127.0.0.1:{httpd.server_port}/index.html", lambda: b.wait_for("!!Module.glyphedDrawn"))]
        b.eval("document.getElementById('screen').focus()")
        for name, keys in STATES:
            script = os.path.join(folder, "keys.txt")
            with open(script, "w") as f:
                f.write(keys)
            events = subprocess.run([script_keys, script], check=True, capture_output=True,
                                    text=True).stdout.splitlines()
            for ev in events:
                kind, arg = ev.split(" ", 1)
                if kind in ("down", "up"):
                    b.key(arg, kind == "down")
                    b.wait_for("Module.glyphedKeys.length === 0 && Module._web_keys_pending() === 0")
            time.sleep(settle)
            others = sorted(all_renderers() - set(mine))
            o0 = task_ns(others)
            pct = share(lambda: mine, seconds)
            o = 100 * (task_ns(others) - o0) / (seconds * 1e9)
            report("page", name, pct, f" over {seconds:g} s (other renderers {o:.3f}%)")
    finally:
        b.close()
        httpd.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    # In a browser of its own, where nothing else has run.
    b = cdp.Browser("about:blank")
    try:
        time.sleep(2)
        blinking = [goto(BLINKING, lambda: time.sleep(settle))]
        report("page", "bare blink", share(lambda: blinking, seconds),
               f" over {seconds:g} s (a bare canvas's cell changed as often as the cursor)")
    finally:
        b.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seconds", type=float, default=10)
    # For a few seconds after a state is reached the browser still works on
    # what got it there (compiling, collecting): not what the state costs.
    ap.add_argument("--settle", type=float, default=5, help="seconds in a state before it is measured")
    ap.add_argument("--window", action="store_true", help="the window only")
    ap.add_argument("--page", action="store_true", help="the page only")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    a = ap.parse_args()
    if not a.page:
        window(a.build, a.seconds, a.settle)
    if not a.window:
        page(a.build, a.seconds, a.settle)


if __name__ == "__main__":
    main()
