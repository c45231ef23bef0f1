#!/usr/bin/env python3
"""The program as it starts and as it is installed: the fonts it finds, the
installed tree, the manual page, the desktop entry, the icon and the Debian
package.

    install.py --source DIR --build DIR CASE    run one case (ctest runs each)
    install.py --list                           the case names
"""

import argparse
import atexit
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

SOURCE = BUILD = None
FONTS = {"HANKOP.FNT": 12224, "HGRKOP.FNT": 4096, "KSSKOP.FNT": 36096, "ENGKOP.FNT": 2048, "EGRKOP.FNT": 2048}

# What an install puts under the prefix, and nothing else.
INSTALLED = sorted(["bin/glyphed", "lib/glyphed/glyphed-window.so", "lib/glyphed/glyphed-opentype.so", "lib/glyphed/glyphed-exact.so", "share/man/man1/glyphed.1", "share/applications/glyphed.desktop",
                    "share/icons/hicolor/32x32/apps/glyphed.png", "share/doc/glyphed/README.md",
                    "share/doc/glyphed/README.fonts.md", "share/glyphed/embedded/hangul_compose.c",
                    "share/glyphed/embedded/hangul_compose.h"] + ["share/glyphed/fonts/" + f for f in FONTS])


def fail(msg):
    raise AssertionError(msg)


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=kw.pop("timeout", 120), **kw)


def version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(glyphed VERSION (\S+)", f.read()).group(1)


def start_screen(glyphed, files=None, args=()):
    """The frame buffer right after start-up, run headless in a fresh empty
    folder (plus the given files). Returns (rc, stderr, bytes or None)."""
    folder = tempfile.mkdtemp(prefix="glyphed-start-")
    try:
        for name, data in (files or {}).items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        with open(os.path.join(folder, "s.txt"), "w") as f:
            f.write("dump start.bin\nkey Alt+x\n")
        p = subprocess.run([glyphed, "--headless", "--script", "s.txt", *args], cwd=folder,
                           capture_output=True, timeout=60)
        dump = os.path.join(folder, "start.bin")
        data = open(dump, "rb").read() if os.path.exists(dump) else None
        for name, content in (files or {}).items():
            if open(os.path.join(folder, name), "rb").read() != content:
                fail(f"{name} in the current folder was changed")
        return p.returncode, p.stderr.decode(errors="replace"), data
    finally:
        shutil.rmtree(folder)


def build_glyphed():
    return os.path.join(BUILD, "glyphed")


def reference_screen():
    rc, err, screen = start_screen(build_glyphed())
    if rc != 1 or screen is None:
        fail(f"plain start: rc {rc}, {err}")
    return screen


def glyph_set(w, h, n):
    """A glyph-set file of n blank glyphs of w x h (phase 0)."""
    rowbytes = (w - 1) // 8 + 1
    block = struct.pack("<hhhh", w, h, 0, rowbytes) + bytes(h * ((w + 14) // 8))
    return block * n


# ---- Start-up: the fonts ----------------------------------------------------------------


def case_start_wrong_size_fonts():
    """A glyph set saved under a font's name is passed over for the program's
    own font; a font of the right size in the current folder is still used."""
    ref = reference_screen()
    sets = {"a glyph set": glyph_set(16, 16, 3), "empty": b"", "one byte too many": None}
    for name, size in FONTS.items():
        for what, data in sets.items():
            if data is None:
                data = open(os.path.join(SOURCE, "fonts", name), "rb").read() + b"\0"
            rc, err, screen = start_screen(build_glyphed(), {name: data})
            if rc != 1 or screen != ref:
                fail(f"{name} as {what} ({len(data)} bytes): rc {rc}, start screen "
                     f"{'the same' if screen == ref else 'differs'}\n{err}")
    # The current folder comes first: blank glyphs of the right size blank the labels.
    for name in ("HANKOP.FNT", "ENGKOP.FNT"):
        rc, err, screen = start_screen(build_glyphed(), {name: bytes(FONTS[name])})
        if rc != 1 or screen == ref:
            fail(f"a blank {name} of the right size in the current folder: rc {rc}, "
                 f"{'not used' if screen == ref else 'no screen'}\n{err}")


def case_start_heap_too_small():
    """A heap that cannot hold the fonts ends the program with a message and
    status 8, instead of a screen without text."""
    for heap in ("16", "40000"):
        rc, err, _ = start_screen(build_glyphed(), args=("--heap", heap))
        if rc != 8 or "Not enough memory for the fonts" not in err:
            fail(f"--heap {heap}: rc {rc}, stderr {err!r}")
    rc, err, screen = start_screen(build_glyphed(), args=("--heap", "200000"))
    if rc != 1 or err or screen is None:
        fail(f"--heap 200000: rc {rc}, {err}")


# ---- Version ------------------------------------------------------------------------------


def case_version():
    """One version: --version, the manual page and the package's changelog;
    and --help stays one screen."""
    v = version()
    p = run([build_glyphed(), "--version"])
    if p.returncode != 0 or p.stdout != f"glyphed {v}\n":
        fail(f"--version: rc {p.returncode}, {p.stdout!r}")
    help_lines = run([build_glyphed(), "--help"]).stdout.splitlines()
    if len(help_lines) > 24 or max(map(len, help_lines)) > 80:
        fail(f"--help is more than a screen of 80 x 24: {len(help_lines)} lines")
    man = open(os.path.join(BUILD, "glyphed.1")).read()
    if f'"glyphed {v}"' not in man.splitlines()[1]:
        fail("the manual page's header has not the version " + v)
    p = run(["dpkg-parsechangelog", "-l", os.path.join(SOURCE, "debian/changelog"), "-S", "Version"])
    if p.stdout.strip() != v:
        fail(f"debian/changelog says {p.stdout.strip()!r}, the build {v!r}")


# ---- The installed tree -------------------------------------------------------------------


def files_under(root):
    out = []
    for d, _, names in os.walk(root):
        out += [os.path.relpath(os.path.join(d, n), root) for n in names]
    return sorted(out)


def make(*args):
    p = run(["make", "-s", "-C", SOURCE, f"BUILD={BUILD}", *args], timeout=600)
    if p.returncode != 0:
        fail(f"make {' '.join(args)}: rc {p.returncode}\n{p.stdout}\n{p.stderr}")
    return p


def case_install_tree():
    """make install puts exactly the listed files under DESTDIR/PREFIX; the
    installed program, moved anywhere, starts from an empty folder with its
    own fonts as the build does; make uninstall takes exactly those away."""
    top = tempfile.mkdtemp(prefix="glyphed-install-")
    try:
        dest, prefix = os.path.join(top, "dest"), "/opt/glyphed test"
        root = dest + prefix
        make("install", f"DESTDIR={dest}", f"PREFIX={prefix}")
        if files_under(dest + "/") != sorted(os.path.join(prefix.lstrip("/"), f) for f in INSTALLED):
            fail(f"installed: {files_under(dest)}")
        for name in FONTS:
            if open(f"{root}/share/glyphed/fonts/{name}", "rb").read() != open(f"{SOURCE}/fonts/{name}",
                                                                               "rb").read():
                fail(f"installed {name} differs from fonts/{name}")
        # Something else of the user's in the prefix stays.
        with open(f"{root}/share/doc/mine.txt", "w") as f:
            f.write("mine\n")
        make("uninstall", f"DESTDIR={dest}", f"PREFIX={prefix}")
        if files_under(dest) != [os.path.join(prefix.lstrip("/"), "share/doc/mine.txt")]:
            fail(f"after uninstall: {files_under(dest)}")
        if os.path.exists(f"{root}/share/glyphed"):
            fail("share/glyphed is left after uninstall")

        make("install", f"DESTDIR={dest}", f"PREFIX={prefix}")
        moved = os.path.join(top, "elsewhere")
        os.rename(root, moved)
        glyphed = os.path.join(moved, "bin/glyphed")
        ref = reference_screen()
        rc, err, screen = start_screen(glyphed)
        if rc != 1 or screen != ref:
            fail(f"installed program: rc {rc}, start screen {'the same' if screen == ref else 'differs'}\n{err}")
        # It reads the installed fonts, not the source tree's.
        with open(os.path.join(moved, "share/glyphed/fonts/HANKOP.FNT"), "wb") as f:
            f.write(bytes(FONTS["HANKOP.FNT"]))
        rc, err, screen = start_screen(glyphed)
        if screen == ref:
            fail("the installed program did not read its installed HANKOP.FNT")
    finally:
        shutil.rmtree(top)


# ---- Manual page, desktop entry, icon ----------------------------------------------------


def case_man_page():
    """The page renders without a warning, has its sections, and its example
    key script does what the page says."""
    page = os.path.join(BUILD, "glyphed.1")
    p = run(["groff", "-k", "-ww", "-man", "-Tutf8", "-z", page])
    if p.returncode != 0 or p.stderr:
        fail(f"groff -ww: {p.stderr}")
    p = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page])
    if p.returncode != 0 or p.stderr:
        fail(f"man --warnings: {p.stderr}")
    p = run(["man", "-l", page], env={**os.environ, "MANWIDTH": "80", "MAN_KEEP_FORMATTING": ""})
    if p.returncode != 0 or p.stderr:
        fail(f"man -l: {p.stderr}")
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES", "ENVIRONMENT",
                    "EXIT STATUS", "EXAMPLES"):
        if not re.search(rf"^{section}$", p.stdout, re.M):
            fail(f"no section {section}")
    for needle in ("--headless", "convert", "Alt+S", "Alt+U", "HANKOP.FNT", "recovery-", "124"):
        if needle not in p.stdout:
            fail(f"the page never mentions {needle}")
    # Every command key of the README's main screen is on the page.
    readme = open(os.path.join(SOURCE, "README.md")).read()
    for key in re.findall(r"^\| (Alt\+[A-Z]) \|", readme, re.M):
        if not re.search(rf"^\s+{re.escape(key)}\b", p.stdout, re.M):
            fail(f"{key} of the README is not among the page's keys")
    # Every option of --help is on the page.
    for opt in re.findall(r"^\s+(--[a-z]+)", run([build_glyphed(), "--help"]).stdout, re.M):
        if opt not in p.stdout:
            fail(f"{opt} of --help is not on the page")

    src = open(page).read()
    script = re.search(r"A key script that makes.*?\.nf\n(.*?)\.fi\n", src, re.S).group(1)
    folder = tempfile.mkdtemp(prefix="glyphed-man-")
    try:
        with open(os.path.join(folder, "line.txt"), "w") as f:
            f.write(script.replace("\\-", "-"))
        p = subprocess.run([build_glyphed(), "--headless", "--script", "line.txt"], cwd=folder,
                           capture_output=True, timeout=60)
        data = open(os.path.join(folder, "line.set"), "rb").read()
        # One 8 x 8 glyph: header, then the top row with its first three pixels set.
        w, h, phase, n = struct.unpack_from("<hhhh", data)
        top = int.from_bytes(data[8:8 + n], "big") << phase
        if p.returncode != 1 or (w, h, len(data)) != (8, 8, 8 + 8 * 2) or top >> (8 * n - 3) != 0b111 \
                or top & ((1 << (8 * n - 3)) - 1) or any(data[8 + n:8 + 8 * n]):
            fail(f"the page's key script: rc {p.returncode}, file {data.hex()}")
        if not os.path.exists(os.path.join(folder, "screen.png")):
            fail("the page's key script wrote no screen.png")
        # Then the page's conversions, in the same folder.
        lines = re.search(r"Turn GNU Unifont.*?\.nf\n(.*?)\.fi\n", src, re.S).group(1)
        for line in lines.replace("\\-", "-").splitlines():
            cmd = line.split()
            p = subprocess.run([build_glyphed(), *cmd[1:]], cwd=folder, capture_output=True, timeout=120)
            if p.returncode != 0 or p.stderr:
                fail(f"{line}: rc {p.returncode} {p.stderr.decode()}")
        if open(os.path.join(folder, "copy.set"), "rb").read() != data:
            fail("the set went through the sheet and came back different")
        if b"STARTCHAR" not in open(os.path.join(folder, "unifont.bdf"), "rb").read(4096):
            fail("unifont.bdf is no BDF")
    finally:
        shutil.rmtree(folder)


def case_desktop_entry():
    entry = os.path.join(SOURCE, "desktop/glyphed.desktop")
    p = run(["desktop-file-validate", entry])
    if p.returncode != 0 or p.stdout or p.stderr:
        fail(f"desktop-file-validate: {p.stdout}{p.stderr}")
    text = open(entry).read()
    if "\nExec=glyphed\n" not in text or "\nIcon=glyphed\n" not in text:
        fail("the entry does not start glyphed with the glyphed icon")


def gray(png):
    p = subprocess.run(["convert", png, "-depth", "8", "gray:-"], capture_output=True, timeout=60)
    if p.returncode != 0:
        fail(f"convert {png}: {p.stderr.decode()}")
    return p.stdout


def case_icon():
    """The committed icon is what desktop/icon.txt draws in the edit room."""
    folder = tempfile.mkdtemp(prefix="glyphed-icon-")
    try:
        p = subprocess.run([build_glyphed(), "--headless", "--script", os.path.join(SOURCE, "desktop/icon.txt"),
                            "--phosphor", "amber"], cwd=folder, capture_output=True, timeout=120)
        if p.returncode != 1:
            fail(f"icon script: rc {p.returncode} {p.stderr.decode()}")
        crop = os.path.join(folder, "icon.png")
        subprocess.run(["convert", os.path.join(folder, "icon-screen.png"), "-crop", "32x32+0+90", "+repage",
                        crop], check=True, timeout=60)
        committed = gray(os.path.join(SOURCE, "desktop/glyphed.png"))
        if len(committed) != 32 * 32 or committed != gray(crop):
            fail("desktop/glyphed.png is not what desktop/icon.txt draws (make icon)")
        if len(set(committed)) != 2:
            fail("the icon is not a two-colour glyph")
    finally:
        shutil.rmtree(folder)


# ---- The Debian package -------------------------------------------------------------------


def case_deb():
    """make deb builds a package lintian finds no error in, whose tree holds
    the installed files and whose program runs from it."""
    out = os.path.join(BUILD, "deb")
    make("deb", f"DEB_BUILD={out}", "JOBS=8")  # beside the other tests
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    if len(debs) != 1:
        fail(f"packages: {debs}")
    deb = os.path.join(out, debs[0])
    p = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb], timeout=600)
    print(p.stdout, p.stderr)
    if p.returncode != 0:
        fail(f"lintian: rc {p.returncode}")
    p = run(["dpkg-deb", "-f", deb, "Depends"])
    if "libsdl2" not in p.stdout or "libpng" not in p.stdout or "libc6" not in p.stdout:
        fail(f"Depends: {p.stdout}")
    tree = tempfile.mkdtemp(prefix="glyphed-deb-")
    try:
        subprocess.run(["dpkg-deb", "-x", deb, tree], check=True, timeout=60)
        files = files_under(os.path.join(tree, "usr"))
        for f in INSTALLED:  # the package tools compress the larger documents
            if f not in files and f + ".gz" not in files:
                fail(f"the package has no usr/{f}: {files}")
        if "share/doc/glyphed/copyright" not in files:
            fail("the package has no copyright file")
        glyphed = os.path.join(tree, "usr/bin/glyphed")
        p = run([glyphed, "--version"])
        if p.returncode != 0 or p.stdout != f"glyphed {version()}\n":
            fail(f"usr/bin/glyphed --version: rc {p.returncode} {p.stdout!r} {p.stderr}")
        # Built without the source tree's fonts to fall back on: these are its own.
        rc, err, screen = start_screen(glyphed)
        if rc != 1 or screen != reference_screen():
            fail(f"the packaged program's start screen: rc {rc}\n{err}")
    finally:
        shutil.rmtree(tree)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    global SOURCE, BUILD
    # Every run keeps its recovery file in a folder of its own, never the user's.
    os.environ["XDG_STATE_HOME"] = tempfile.mkdtemp(prefix="glyphed-state-")
    atexit.register(shutil.rmtree, os.environ["XDG_STATE_HOME"], True)
    ap = argparse.ArgumentParser()
    ap.add_argument("--source")
    ap.add_argument("--build")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("case", nargs="?")
    a = ap.parse_args()
    if a.list:
        print("\n".join(CASES))
        return 0
    SOURCE, BUILD = os.path.abspath(a.source), os.path.abspath(a.build)
    try:
        CASES[a.case]()
    except AssertionError as e:
        print(f"{a.case}: FAILED: {e}", file=sys.stderr)
        return 1
    print(f"{a.case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
