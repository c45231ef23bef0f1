#!/usr/bin/python3
"""Processor share of the editor while it sits idle, one line per state: the
main screen, the edit room and a dialog (its cursor blinks); in the window
under Xvfb (the X server's share beside it, not counted), and in the page
in headless Chromium: the page's own renderer (the other renderers the
browser keeps and its GPU process, which composites the frames, beside it),
a blank page's floor before it, the page's first seconds after it loads,
and after it a bare canvas blinking as the cursor does and the same timer
drawing nothing.
The time is the scheduler's own count of nanoseconds on a processor, summed
over every thread (/proc/PID/task/*/schedstat), so levels of a hundredth of
a percent show; runs/s is how often a thread of it was put on a processor.

    tools/idle_cpu.py [--seconds S] [--settle S] [--load-settle S] [--repeat N] [--window | --page] [--build DIR] [--web DIR]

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


def task_runs(pids):
    """Nanoseconds on a processor of every thread of the processes, and how
    many times a thread was put on one (each wake is one)."""
    ns = runs = 0
    for pid in pids:
        for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
            try:
                with open(path) as f:
                    fields = f.read().split()
                ns += int(fields[0])
                runs += int(fields[2])
            except (OSError, ValueError, IndexError):
                pass  # a thread that ended meanwhile
    return ns, runs


def task_ns(pids):
    return task_runs(pids)[0]


REPEAT = 3


def share(pids, seconds, repeat=None):
    """Percent of one core the processes took over the next seconds, and
    their threads' runs a second: the median of repeat such spans, and the
    lowest and highest of them (a browser works in bursts now and then)."""
    spans = []
    for _ in range(repeat or REPEAT):
        t0, (n0, r0) = time.monotonic(), task_runs(pids())
        time.sleep(seconds)
        t1, (n1, r1) = time.monotonic(), task_runs(pids())
        spans.append((100 * (n1 - n0) / ((t1 - t0) * 1e9), (r1 - r0) / (t1 - t0)))
    spans.sort()
    return spans[len(spans) // 2], spans[0][0], spans[-1][0]


def report(where, state, measured, extra=""):
    (pct, runs), low, high = measured
    per = f", {pct * 1e4 / runs:4.0f} us a run" if runs else ""
    spread = f" ({low:.3f}-{high:.3f})" if high > low else ""
    print(f"idle CPU {where:6} {state:12} {pct:7.3f}%{spread} of one core, {runs:5.1f} runs/s{per}{extra}",
          flush=True)


def window(build, seconds, settle):
    glyphed = os.path.join(build, "glyphed")
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"needs {tool}")
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    # The number, then its newline: closing the pipe between the two ends the server.
    got = b""
    while not got.endswith(b"\n"):
        part = os.read(r, 16)
        if not part:
            sys.exit("Xvfb ended before it named its display")
        got += part
    os.close(r)
    display = ":" + got.decode().strip()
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
            x0, t0 = task_ns([xvfb.pid]), time.monotonic()
            measured = share(lambda: [app.pid], seconds)
            x = 100 * (task_ns([xvfb.pid]) - x0) / ((time.monotonic() - t0) * 1e9)
            # A window or server that went away measures as nothing at all.
            if app.poll() is not None or xvfb.poll() is not None:
                log.seek(0)
                sys.exit(f"the window or the X server ended during {name}: {log.read()}")
            report("window", name, measured, f" over {REPEAT} x {seconds:g} s (X server {x:.3f}%, not counted)")
    finally:
        if app:
            app.terminate()
            app.wait(10)
        xvfb.terminate()
        xvfb.wait(10)
        shutil.rmtree(state, ignore_errors=True)


def processes(browser_pid, kind):
    """Chromium's processes of a kind (renderer, gpu-process) under the browser."""
    found = []
    for d in glob.glob("/proc/[0-9]*"):
        try:
            with open(f"{d}/cmdline", "rb") as f:
                cmd = f.read()
            with open(f"{d}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if b"--type=" + kind.encode() in cmd and ppid in descendants(browser_pid):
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


# Bare pages beside the program's: a canvas's 8 x 16 cell changed as often
# as the dialog's cursor changes (what the browser itself takes to show such
# a change), and the same timer without the drawing (what waking the page's
# script that often takes).
# Each first works for half a second, so that its renderer is the one that
# grew most while it loaded.
BARE_CANVAS = ("<canvas id=c width=640 height=400></canvas><script>"
               "for(const t=performance.now();performance.now()-t<500;);")
BARE_PAGES = [
    ("bare blink", "data:text/html," + BARE_CANVAS +
     "const x=document.getElementById('c').transferControlToOffscreen().getContext('2d');"
     "let on=0;setInterval(()=>{on^=1;x.fillStyle=on?'%23fb0':'%23000';x.fillRect(120,160,8,16)},330)</script>",
     "a bare canvas's cell changed as often as the cursor"),
    ("bare timer", "data:text/html," + BARE_CANVAS + "let on=0;setInterval(()=>{on^=1},330)</script>",
     "the same timer, nothing drawn"),
]


def page(build, web, seconds, settle, load_settle):
    script_keys = os.path.join(build, "script_keys")
    if not shutil.which("chromium") or not os.path.exists(os.path.join(web, "glyphed.wasm")):
        sys.exit("needs chromium and make web")
    import cdp

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=web))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    folder = tempfile.mkdtemp(prefix="glyphed-idle-")
    b = None

    def of_type(kind):
        _children.cache_clear()
        return set(processes(b.proc.pid, kind))

    def goto(url, ready):
        """The renderer that took url: of those the browser keeps (the blank
        page's for going back, a spare one), the one that worked most while
        the page loaded."""
        before = {pid: task_ns([pid]) for pid in of_type("renderer")}
        b.call("Page.navigate", url=url)
        ready()
        grew = {pid: task_ns([pid]) - before.get(pid, 0) for pid in of_type("renderer")}
        return max(grew, key=grew.get)

    def measure(where, mine, note):
        """The page's renderer; beside it (not counted) the other renderers
        and the GPU process, where headless Chromium composites the frames."""
        others, gpu = sorted(of_type("renderer") - set(mine)), sorted(of_type("gpu-process"))
        o0, g0, t0 = task_ns(others), task_ns(gpu), time.monotonic()
        measured = share(lambda: mine, seconds)
        t = (time.monotonic() - t0) * 1e9
        o, g = 100 * (task_ns(others) - o0) / t, 100 * (task_ns(gpu) - g0) / t
        report("page", where, measured, f" over {REPEAT} x {seconds:g} s ({note}other renderers {o:.3f}%, GPU process {g:.3f}%)")

    try:
        # A fresh browser works for a while after it starts, and a page after
        # it loads: each is measured once that has passed, and the page's
        # first seconds are shown apart.
        b = cdp.Browser("about:blank")
        time.sleep(load_settle)
        report("page", "blank page", share(lambda: list(of_type("renderer")), seconds),
               f" over {REPEAT} x {seconds:g} s (the floor: every renderer of a browser on a blank page)")
        mine = [goto(f"http://127.0.0.1:{httpd.server_port}/index.html", lambda: b.wait_for("!!Module.glyphedDrawn"))]
        b.eval("document.getElementById('screen').focus()")
        step = 5
        for t in range(0, int(load_settle), step):
            report("page", f"loaded +{t}s", share(lambda: mine, step, 1), f" over {step} s (the start screen)")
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
            measure(name, mine, "")
        b.close()
        # Each in a browser of its own, where nothing else has run.
        for name, url, what in BARE_PAGES:
            b = cdp.Browser("about:blank")
            time.sleep(2)
            bare = [goto(url, lambda: time.sleep(2))]
            time.sleep(load_settle)
            measure(name, bare, what + "; ")
            b.close()
        b = None
    finally:
        if b:
            b.close()
        httpd.shutdown()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seconds", type=float, default=10)
    # For a few seconds after a state is reached the browser still works on
    # what got it there (compiling, collecting): not what the state costs.
    ap.add_argument("--settle", type=float, default=5, help="seconds in a state before it is measured")
    ap.add_argument("--load-settle", type=float, default=30,
                    help="seconds after the browser starts or a page loads before either is measured")
    ap.add_argument("--window", action="store_true", help="the window only")
    ap.add_argument("--page", action="store_true", help="the page only")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--web", default=os.path.join(ROOT, "build-web"), help="the page's folder")
    ap.add_argument("--repeat", type=int, default=REPEAT, help="spans of --seconds a state, their median shown")
    a = ap.parse_args()
    globals()["REPEAT"] = a.repeat
    if not a.page:
        window(a.build, a.seconds, a.settle)
    if not a.window:
        page(a.build, a.web, a.seconds, a.settle, a.load_settle)


if __name__ == "__main__":
    main()
