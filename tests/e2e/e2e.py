#!/usr/bin/env python3
"""End-to-end sessions of the editor through the headless player.

Each case writes a key script, runs `glyphed --headless --script` in a fresh
folder and checks what came out: the exit code, standard error, the saved
glyph-set files record by record, and the frame buffer dumps.

    e2e.py --glyphed PATH CASE     run one case (ctest runs each by name)
    e2e.py --glyphed PATH --list   the case names
"""

import argparse
import os
import pwd
import re
import resource
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

GLYPHED = None

# ---- Running sessions ----------------------------------------------------------


class Run:
    def __init__(self, folder, rc, stderr):
        self.folder = folder
        self.rc = rc
        self.stderr = stderr

    def path(self, name):
        return os.path.join(self.folder, name)

    def dump(self, name):
        with open(self.path(name), "rb") as f:
            data = f.read()
        assert len(data) == 32768, f"{name}: {len(data)} bytes"
        return Screen(data)

    def file(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


def session(lines, args=(), files=None, folder=None, timeout=120, preexec=None, program=None, state=None,
            env=None):
    """Runs the script lines (a list of strings) and returns the Run;
    preexec runs in the child before the program (a user, a limit). The
    recovery files go to `state` (a folder of its own by default); `env`
    sets variables, or with None takes them away."""
    folder = folder or tempfile.mkdtemp(prefix="glyphed-e2e-")
    state = state or tempfile.mkdtemp(prefix="glyphed-state-")
    for name, content in (files or {}).items():
        full = os.path.join(folder, name)
        if content is None:
            os.makedirs(full, exist_ok=True)
        else:
            with open(full, "wb") as f:
                f.write(content)
    with open(os.path.join(folder, "script.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    environ = dict(os.environ, XDG_STATE_HOME=state)
    for name, value in (env or {}).items():
        environ.pop(name, None)
        if value is not None:
            environ[name] = value
    p = subprocess.run([program or GLYPHED, "--headless", "--script", "script.txt", *args],
                       cwd=folder, capture_output=True, timeout=timeout, preexec_fn=preexec, env=environ)
    run = Run(folder, p.returncode, p.stderr)
    run.state = state
    return run


# ---- Script pieces ------------------------------------------------------------------


def answer(text):
    return [f"type {text}", "key Enter"] if text else ["key Enter"]


# With `drop`, over a changed set that is not saved: Y lets it go.
def newset(x, y, n, drop=False):
    return ["key Alt+n", *(["key y"] if drop else []), *answer(x), *answer(y), *answer(n)]


def moves(dx, dy):
    keys = ["key Right"] * dx if dx > 0 else ["key Left"] * -dx
    keys += ["key Down"] * dy if dy > 0 else ["key Up"] * -dy
    return keys


def paint(pixels, store=True):
    """Opens the edit room on the current glyph, taps D on each pixel (all
    inside the 32 x 32 view) and leaves with Enter, or Esc."""
    keys = ["key Enter"]
    ax = ay = 0
    for x, y in pixels:
        keys += moves(x - ax, y - ay)
        keys.append("key d")
        ax, ay = x, y
    keys.append("key Enter" if store else "key Esc")
    return keys


def save(name, losses=0):
    """Alt+S; `losses`: the messages of what the file cannot hold, each gone with Space."""
    return ["key Alt+s", f"type {name}", "key Enter", *["key Space"] * losses]


# What a glyph-set file cannot hold of a font unicode_bdf makes: its codes,
# its glyphs' names, and its name, size and baseline.
BDF_LOSSES = 3


def load(name, drop=False):
    return ["key Alt+l", *(["key y"] if drop else []), f"type {name}", "key Enter"]


# ---- The file format ------------------------------------------------------------------


def recsize(w, h):
    return 8 + h * ((w + 14) // 8)


class Record:
    def __init__(self, data):
        self.width, self.height, self.phase, self.n = struct.unpack_from("<hhhh", data)
        self.data = data

    def pixels(self):
        out = set()
        for r in range(self.height):
            row = self.data[8 + r * self.n: 8 + (r + 1) * self.n]
            for i in range(self.width):
                b = self.phase + i
                if row[b // 8] & (0x80 >> (b % 8)):
                    out.add((i, r))
        return out


def records(data, w, h, count):
    """Splits a saved file and checks every record's header."""
    r = recsize(w, h)
    assert len(data) == count * r, f"file of {len(data)} bytes, want {count} x {r}"
    out = []
    for k in range(count):
        rec = Record(data[k * r:(k + 1) * r])
        assert (rec.width, rec.height) == (w, h), f"record {k + 1}: {rec.width} x {rec.height}"
        assert 0 <= rec.phase <= 7, f"record {k + 1}: phase {rec.phase}"
        assert rec.n == (rec.phase + w - 1) // 8 + 1, f"record {k + 1}: row bytes {rec.n}"
        out.append(rec)
    return out


def block(w, h, pixels, phase=0, fill=0):
    """A record as the editor would write it, with the given bit phase and
    `fill` in the bits around the glyph."""
    n = (phase + w - 1) // 8 + 1
    rows = bytearray([fill] * (h * n))
    for x, y in pixels:
        b = phase + x
        rows[y * n + b // 8] |= 0x80 >> (b % 8)
    for y in range(h):  # the glyph's own clear pixels are clear
        for x in range(w):
            if (x, y) not in pixels:
                b = phase + x
                rows[y * n + b // 8] &= ~(0x80 >> (b % 8)) & 0xFF
    data = struct.pack("<hhhh", w, h, phase, n) + bytes(rows)
    return data + bytes(recsize(w, h) - len(data))


# ---- The screen -----------------------------------------------------------------------


class Screen:
    def __init__(self, data):
        self.data = data

    def pixel(self, x, y):
        b = self.data[0x2000 * (y % 4) + 80 * (y // 4) + x // 8]
        return 1 if b & (0x80 >> (x % 8)) else 0

    def area(self, x1, y1, x2, y2):
        return [[self.pixel(x, y) for x in range(x1, x2 + 1)] for y in range(y1, y2 + 1)]

    def glyph_at(self, x, y, w, h):
        return {(i, j) for j in range(h) for i in range(w) if self.pixel(x + i, y + j)}


# The screen's fixed places, written here rather than read from the code
# under test: the list view's page, the prompt window with its input line,
# the first thumbnail's corner.
LIST_AREA = (270, 30, 610, 370)
DIALOG_AREA = (100, 100, 500, 200)
THUMB = (280, 40)
# Where the prompt window shows the input modes, right of the answer line.
MODE_AREA = (424, 160, 439, 175)
INSERT_AREA = (448, 160, 479, 175)


def grid(w, h):
    return max(1, 300 // (w + 10)), max(1, 300 // (h + 10))


def check_page(scr, recs, w, h, page):
    """Every cell of the page shows its glyph's record; cells past the set
    are black."""
    cols, rows = grid(w, h)
    for c in range(cols * rows):
        k = page * cols * rows + c
        x = (w + 10) * (c % cols) + THUMB[0]
        y = (h + 10) * (c // cols) + THUMB[1]
        want = recs[k].pixels() if k < len(recs) else set()
        got = scr.glyph_at(x, y, w, h)
        assert got == want, f"cell {c} of page {page}: {sorted(got)} != {sorted(want)}"


def check_highlight(scr, w, h, cx, cy):
    x1, y1 = (w + 10) * cx + THUMB[0] - 5, (h + 10) * cy + THUMB[1] - 5
    x2, y2 = x1 + w + 10, y1 + h + 10
    for x in range(x1, x2 + 1):
        assert scr.pixel(x, y1) and scr.pixel(x, y2), f"highlight top/bottom at x {x}"
    for y in range(y1, y2 + 1):
        assert scr.pixel(x1, y) and scr.pixel(x2, y), f"highlight sides at y {y}"


def same_area(a, b, box, what):
    assert a.area(*box) == b.area(*box), f"{what}: area {box} differs"


def _latin_glyphs():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fonts", "ENGKOP.FNT")
    with open(path, "rb") as f:
        font = f.read()
    glyphs = {}
    for c in range(126, 31, -1):  # the printable ones win over blank control glyphs
        glyphs[font[16 * c:16 * c + 16]] = chr(c)
    return glyphs


_LATIN = _latin_glyphs()


def latin_text(scr, x, y, cells):
    """The Latin characters of a line of text drawn normally (light on
    black) from (x, y); '?' for a cell that is none (half a Hangul one)."""
    out = ""
    for k in range(cells):
        rows = bytes(sum(scr.pixel(x + 8 * k + i, y + j) << (7 - i) for i in range(8)) for j in range(16))
        out += _LATIN.get(rows, "?")
    return out


def message_shown(scr, before):
    """A message window: black edge, white frame, black inside over the
    dialog area, with text in it."""
    assert scr.pixel(100, 100) == 0 and scr.pixel(500, 150) == 0
    assert scr.pixel(101, 101) == 1 and scr.pixel(105, 145) == 1
    inside = scr.area(110, 110, 490, 140)
    assert any(any(r) for r in inside), "no text in the message window"
    assert scr.area(*DIALOG_AREA) != before.area(*DIALOG_AREA)
    return inside


# ---- Cases ------------------------------------------------------------------------------

CASES = {}


class Skip(Exception):
    """A case that cannot run here (ctest shows it as skipped)."""


def case(fn):
    CASES[fn.__name__] = fn
    return fn


@case
def exit_code():
    r = session(["key Alt+x"])
    assert r.rc == 1, r.rc
    assert r.stderr == b"", r.stderr


@case
def no_adapter():
    # No script lines: the program ends before it could take any.
    r = session([], args=["--adapter", "mda"])
    assert r.rc == 1, r.rc
    assert r.stderr == b"\r\nFatal error: Switch not selected!\r\n", r.stderr


@case
def no_set_yet():
    # Before the first set the glyph commands do nothing at all.
    keys = ["key Up", "key Down", "key Left", "key Right", "key Enter", "key Alt+i",
            "key Alt+e", "key Alt+c", "key Alt+v", "key Alt+s"]
    r = session(["dump start.bin", *keys, "dump after.bin", "key Alt+x"])
    assert r.rc == 1
    assert r.dump("start.bin").data == r.dump("after.bin").data
    assert sorted(os.listdir(r.folder)) == ["after.bin", "script.txt", "start.bin"]


@case
def size_dialog_answers():
    # Invalid answers ask again; accepted ones are read as atol reads them
    # and keep their low 16 bits.
    odd = session(["key Alt+n", *answer("abc"), *answer("0"), *answer("-3"), *answer("301"),
                   *answer(""), *answer("16x"), *answer(" 16"), *answer("65538"),
                   "dump odd.bin", *save("a.gly"), "key Alt+x"])
    plain = session([*newset(16, 16, 2), "dump plain.bin", "key Alt+x"])
    assert odd.rc == plain.rc == 1
    records(odd.file("a.gly"), 16, 16, 2)
    assert odd.dump("odd.bin").data == plain.dump("plain.bin").data

    big = session([*newset(300, 300, 1), *save("b.gly"), *newset(1, 1, 30000), *save("c.gly"),
                   "key Alt+x"])
    (rec,) = records(big.file("b.gly"), 300, 300, 1)
    assert rec.pixels() == set()
    records(big.file("c.gly"), 1, 1, 30000)


@case
def insert_stops_at_the_16_bit_count():
    # 32767 glyphs is as many as the count holds: Alt+I adds one below that
    # and nothing at it.
    r = session([*newset(1, 1, 32766), "key Alt+i", *save("a.gly"), "key Alt+i", *save("b.gly"),
                 *newset(8, 8, 1), *load("a.gly"), *save("c.gly"), "key Alt+x"])
    assert r.rc == 1, r.rc
    records(r.file("a.gly"), 1, 1, 32767)
    assert r.file("b.gly") == r.file("a.gly")
    assert r.file("c.gly") == r.file("a.gly"), "a full set loads and saves back the same"


@case
def hangul_file_name():
    # A name typed in Hangul input, the toggle first (so the dialog's blank
    # line is kept): the file is named by its syllables in UTF-8 alone.
    # 한글 on the two-set layout; the input mode stays Hangul for the next
    # dialogs, so the load types the name straight away, and F11 goes back
    # to Latin for the last name.
    r = session([*newset(8, 8, 2), "key Right", *paint([(1, 1)]),
                 "key Alt+s", "key F11", "type gksrmf", "key Enter",
                 *newset(4, 4, 1), "key Alt+l", "type gksrmf", "key Enter",
                 "key Alt+s", "key F11", "type back.gly", "key Enter", "key Alt+x"])
    assert r.rc == 1, r.rc
    assert "한글" in os.listdir(r.folder), os.listdir(r.folder)
    recs = records(r.file("한글"), 8, 8, 2)
    assert [rec.pixels() for rec in recs] == [set(), {(1, 1)}]
    assert r.file("back.gly") == r.file("한글")


@case
def hangul_export_name():
    # The same kept blank line behind an export's name: its format still
    # comes from the extension, and the file loads back by that name.
    r = session([*newset(8, 8, 2), "key Right", *paint([(1, 1)]),
                 "key Alt+w", "key F11", "type gksrmf", "key F11", "type .bdf", "key Enter", "key Enter",
                 *newset(4, 4, 1, drop=True), "key Alt+l", "key F11", "type gksrmf", "key F11", "type .bdf", "key Enter",
                 *save("back.gly", 3), "key Alt+x"])  # the codes, names and font details the BDF gave go
    assert r.rc == 1, r.rc
    assert "한글.bdf" in os.listdir(r.folder), os.listdir(r.folder)
    assert r.file("한글.bdf").startswith(b"STARTFONT 2.1\n")
    assert [rec.pixels() for rec in records(r.file("back.gly"), 8, 8, 2)] == [set(), {(1, 1)}]


@case
def edit_room():
    lines = [*newset(16, 16, 3),
             # Glyph 1: hold D across three moves, tap D lower down, clear one with E.
             "key Enter", "press d", "key Right", "key Right", "key Right", "release d",
             "key Down", "key d", "key Up", "key e", "dump room.bin", "key Enter",
             "key Right",
             *paint([(0, 0)], store=False),              # glyph 2: thrown away
             "key Right",
             "key Enter", "key e", "key Esc",            # glyph 3: E on a clear pixel
             *paint([(5, 5), (15, 15)]),
             "dump main.bin", *save("e.gly"), "key Alt+x"]
    r = session(lines)
    recs = records(r.file("e.gly"), 16, 16, 3)
    assert recs[0].pixels() == {(0, 0), (1, 0), (2, 0), (3, 1)}
    assert recs[1].pixels() == set()
    assert recs[2].pixels() == {(5, 5), (15, 15)}
    assert all(rec.phase == 0 for rec in recs)
    main = r.dump("main.bin")
    check_page(main, recs, 16, 16, 0)
    check_highlight(main, 16, 16, 2, 0)
    # The room: the preview at (0, 90), each cell's square in the grid.
    room = r.dump("room.bin")
    assert room.glyph_at(0, 90, 16, 16) == {(0, 0), (1, 0), (2, 0), (3, 1)}
    for j in range(16):
        for i in range(16):
            if (i, j) in ((3, 0), (4, 0), (3, 1), (4, 1)):
                continue  # under the cursor sprite
            want = 1 if (i, j) in recs[0].pixels() else 0
            assert room.pixel(311 + 10 * i + 4, 41 + 10 * j + 4) == want, (i, j)
    assert room.pixel(310, 40) == 1 and room.pixel(470, 199) == 1 and room.pixel(470, 200) == 0


@case
def edit_room_scroll():
    # A 40 x 20 glyph: 32 columns of view, K scrolls right one pixel a press
    # up to 8, M has nothing to scroll, arrows wrap inside the grid.
    lines = [*newset(40, 20, 1), "key Enter",
             *["key k"] * 10, "key m", "key d",        # (8, 0)
             "key Left", "key d",                      # column 31 + 8 = 39
             "key Right", *["key j"] * 3, "key d",     # (5, 0)
             "key Up", "key d",                        # row 19
             "key Enter", *save("s.gly"), "key Alt+x"]
    r = session(lines)
    (rec,) = records(r.file("s.gly"), 40, 20, 1)
    assert rec.pixels() == {(8, 0), (39, 0), (5, 0), (5, 19)}, sorted(rec.pixels())


@case
def tall_glyph_grid():
    # 8 x 40: a grid of 8 columns and 32 rows, M scrolls down up to 8, K
    # has nothing to scroll.
    lines = [*newset(8, 40, 1), "key Enter", "dump room.bin",
             *["key m"] * 10, "key k", "key d", "key Up", "key d",
             "key Enter", *save("t.gly"), "key Alt+x"]
    r = session(lines)
    (rec,) = records(r.file("t.gly"), 8, 40, 1)
    assert rec.pixels() == {(0, 8), (0, 39)}, sorted(rec.pixels())
    room = r.dump("room.bin")
    for i in range(9):  # vertical lines of 320 pixels
        x = 310 + 10 * i
        assert all(room.pixel(x, y) for y in range(40, 360)), x
    for j in range(33):  # horizontal lines of 80 pixels
        y = 40 + 10 * j
        assert all(room.pixel(x, y) for x in range(310, 390)), y
    assert room.pixel(390, 360) == 0  # the corner the lines leave out


@case
def pointer_shows_in_the_last_column():
    # A 40-pixel glyph: the pointer in grid column 31 would end at x = 640;
    # it is drawn there all the same, and leaves the grid as it was.
    lines = [*newset(40, 8, 1), "key Enter", "dump none.bin", "key Left", "dump last.bin",
             "key d", "key Down", "dump below.bin", "key Right", "dump back.bin", "key Enter",
             *save("p.gly"), "key Alt+x"]
    r = session(lines)
    (rec,) = records(r.file("p.gly"), 40, 8, 1)
    assert rec.pixels() == {(31, 0)}, sorted(rec.pixels())
    none, last, below, back = (r.dump(n) for n in ("none.bin", "last.bin", "below.bin", "back.bin"))
    cell = (621, 41, 639, 54)  # column 31, row 0 and the sprite's reach right of it
    assert last.area(*cell) != none.area(*cell), "no pointer in column 31"
    assert below.area(*cell) != none.area(*cell) and back.area(*cell) == below.area(*cell)
    assert below.pixel(625, 45) == 1, "the painted cell"
    assert back.area(621, 51, 639, 70) == none.area(621, 51, 639, 70), "the pointer left a trace"


@case
def copy_line_is_padded():
    # Copying glyph 123 and then glyph 2 shows the line as copying 2 alone.
    copy_line = (0, 375, 265, 399)
    both = session([*newset(8, 8, 130), *moves(10, 7), "key Alt+c", *moves(-10, -7), "key Right",
                    "key Alt+c", "dump both.bin", "key Alt+x"])
    two = session([*newset(8, 8, 130), "key Right", "key Alt+c", "dump two.bin", "key Alt+x"])
    same_area(both.dump("both.bin"), two.dump("two.bin"), copy_line, "copy line")


@case
def status_numbers_are_blanked():
    # Glyph 7 reached by way of 100 looks exactly like glyph 7 reached directly.
    via = session([*newset(16, 16, 200), *moves(0, 9), *moves(0, -9), *moves(6, 0),
                   "dump via.bin", "key Alt+x"])
    direct = session([*newset(16, 16, 200), *moves(6, 0), "dump direct.bin", "key Alt+x"])
    assert via.dump("via.bin").data == direct.dump("direct.bin").data


@case
def free_memory_line_is_blanked():
    # A large heap: the free bytes drop from ten digits to nine with a new
    # set, and nothing stays right of the shorter line.
    def band(heap):
        r = session([*newset(300, 300, 200), "dump m.bin", "key Alt+x"], args=["--heap", str(heap)])
        assert r.rc == 1, (r.rc, r.stderr)
        return r.dump("m.bin").area(270 + 8 * (19 + 9 + 5), 376, 639, 399)
    assert band(1001000000) == band(999000000), "a leftover right of the free-memory line"


@case
def list_moves_and_pages():
    # 200 glyphs of 16 x 16, 121 a page. Glyph 1 gets a mark and is copied;
    # pasting it after each move shows in the saved file where the cursor was.
    paste = ["key Alt+v"]
    lines = [*newset(16, 16, 200), *paint([(0, 0)]), "key Alt+c",
             "key Up", "key Left",                          # refused at glyph 1
             *moves(4, 0), "key Up", *paste,                # 5; Up refused on row 0
             *moves(6, 0), "key Up", *paste,                # 11; Up refused (11 - 11 = 0)
             "key Right", *paste, "key Up",                 # 12 is row 1; Up gives 1
             *moves(0, 10), *moves(11, 0), *paste,          # 122 on page 1
             "key Up", *paste,                              # 111 on page 0, row 10
             "key Down", "key Left", *paste,                # 121 at cell (10, 10)
             "dump p0.bin",
             *moves(0, 6), *moves(3, 0), "key Down", *paste,  # 190; 201 refused
             *moves(10, 0), "key Right", *paste,            # 200; Right refused
             "dump p1.bin", *save("l.gly"), "key Alt+x"]
    r = session(lines)
    recs = records(r.file("l.gly"), 16, 16, 200)
    marked = {k + 1 for k, rec in enumerate(recs) if rec.pixels()}
    assert marked == {1, 5, 11, 12, 111, 121, 122, 190, 200}, sorted(marked)
    p0, p1 = r.dump("p0.bin"), r.dump("p1.bin")
    check_page(p0, recs, 16, 16, 0)
    check_highlight(p0, 16, 16, 10, 10)
    check_page(p1, recs, 16, 16, 1)  # 79 glyphs, 42 black cells
    check_highlight(p1, 16, 16, 1, 7)


@case
def wide_glyphs_turn_pages():
    # 300 x 300: one glyph a page, so every move that moves turns the page.
    lines = [*newset(300, 300, 3), "key Right", *paint([(1, 1)]), "key Right",
             "dump p2.bin", "key Left", "dump p1.bin", *save("w.gly"), "key Alt+x"]
    r = session(lines)
    recs = records(r.file("w.gly"), 300, 300, 3)
    assert [rec.pixels() for rec in recs] == [set(), {(1, 1)}, set()]
    check_page(r.dump("p1.bin"), recs, 300, 300, 1)
    check_page(r.dump("p2.bin"), recs, 300, 300, 2)


@case
def insert_erase_copy_paste():
    mark = lambda k: paint([(k - 1, 0)])  # glyph k gets pixel (k - 1, 0)
    lines = [*newset(16, 16, 4),
             "key Alt+v",                                   # nothing copied yet
             *mark(1), "key Right", *mark(2), "key Right", *mark(3), "key Right", *mark(4),
             *moves(-2, 0), "key Alt+i",                    # [1, B, 2, 3, 4], on 2
             "key Alt+e",                                   # [1, 2, 3, 4]
             "key Left", "key Alt+i",                       # [B, 1, 2, 3, 4], on 1
             "key Right", "key Alt+c",                      # glyph 1 from x 306: phase 2
             *moves(3, 0), "key Alt+v",                     # [B, 1, 2, 3, 1']
             "key Alt+e",                                   # last erased: cursor on 4
             "key Alt+v",                                   # [B, 1, 2, 1']
             "dump d.bin", *save("i.gly"),
             # One glyph left: Alt+E keeps it.
             *newset(8, 16, 1), "key Alt+e",
             # A clipboard of 16 x 16 is not pasted into 8 x 16 glyphs.
             "key Alt+v", *save("j.gly"), "key Alt+x"]
    r = session(lines)
    recs = records(r.file("i.gly"), 16, 16, 4)
    assert [rec.pixels() for rec in recs] == [set(), {(0, 0)}, {(1, 0)}, {(0, 0)}]
    assert [rec.phase for rec in recs] == [0, 0, 0, 2]
    assert recs[3].n == 3
    scr = r.dump("d.bin")
    check_page(scr, recs, 16, 16, 0)
    check_highlight(scr, 16, 16, 3, 0)
    (only,) = records(r.file("j.gly"), 8, 16, 1)
    assert only.pixels() == set()


@case
def save_then_load():
    # A set with glyphs of several phases, saved, replaced, loaded back.
    lines = [*newset(16, 16, 5), "key Right", *paint([(0, 0), (15, 15)]), "key Alt+c",
             *moves(2, 0), "key Alt+v", *moves(-3, 0), "dump before.bin",
             *save("a.gly"), *save("a.gly"),               # saving over replaces it whole
             *newset(8, 8, 2),
             *load("a.gly"), "dump after.bin", *save("b.gly"), "key Alt+x"]
    r = session(lines)
    a = r.file("a.gly")
    assert r.file("b.gly") == a
    recs = records(a, 16, 16, 5)
    assert [rec.phase for rec in recs] == [0, 0, 0, 2, 0]
    before, after = r.dump("before.bin"), r.dump("after.bin")
    same_area(before, after, LIST_AREA, "list after load")
    same_area(before, after, (0, 30, 260, 125), "status after load")
    check_page(after, recs, 16, 16, 0)


@case
def load_any_phase_and_partial_record():
    # Records of every phase, ink around the glyph bits, and half a record
    # at the end, which is dropped.
    pix = [{(0, 0), (9, 1), (4, 11)}, {(1, 2)}, {(9, 11), (0, 11)}, set()]
    data = b"".join(block(10, 12, p, phase=ph, fill=0xFF)
                    for p, ph in zip(pix * 2, range(8)))
    data += data[:recsize(10, 12) // 2]
    r = session([*load("p.gly"), "dump s.bin", *save("q.gly"),
                 # Stored from the edit room, the phase-4 glyph comes back at phase 0.
                 *moves(4, 0), "key Enter", "key Enter", *save("r.gly"), "key Alt+x"],
                files={"p.gly": data})
    recs = records(r.file("q.gly"), 10, 12, 8)
    assert [rec.phase for rec in recs] == list(range(8))
    assert [rec.pixels() for rec in recs] == pix * 2
    check_page(r.dump("s.bin"), recs, 10, 12, 0)
    again = records(r.file("r.gly"), 10, 12, 8)
    assert [rec.phase for rec in again] == [0, 1, 2, 3, 0, 5, 6, 7]
    assert [rec.pixels() for rec in again] == pix * 2


@case
def held_keys_repeat():
    # Repeated make codes of a held key repeat its command; Alt held over
    # several taps of I inserts once a tap; arrows ignore Alt.
    lines = [*newset(16, 16, 20), *paint([(0, 0)]), "key Alt+c",
             "repeat Right 5", "key Alt+v",                 # glyph 6
             "key Alt+Down", "key Alt+v",                   # glyph 17
             "press Alt", "key i", "key i", "key i", "release Alt",
             *save("h.gly"), "key Alt+x"]
    r = session(lines)
    recs = records(r.file("h.gly"), 16, 16, 23)
    marked = {k + 1 for k, rec in enumerate(recs) if rec.pixels()}
    assert marked == {1, 6, 20}, sorted(marked)  # three blanks went in before 17


# A heap where a set of three 300 x 300 glyphs fits with about half a glyph
# to spare, so Alt+I brings up the memory message.
FULL_HEAP = ["--heap", str(120 * 1024)]


def full_set():
    return newset(300, 300, 3)


@case
def keys_released_in_a_message_are_up():
    # Alt held into the memory message and let go there: afterwards a plain
    # X does not quit, a plain E erases nothing, a plain S opens no dialog.
    lines = [*full_set(), "dump before.bin", "press Alt", "key i", "dump msg.bin", "release Alt",
             "key Space", "key x", "key e", "key s", "dump after.bin", *save("a.gly"), "key Alt+x"]
    r = session(lines, args=FULL_HEAP)
    assert r.rc == 1 and r.stderr == b"", r.stderr
    before, after = r.dump("before.bin"), r.dump("after.bin")
    message_shown(r.dump("msg.bin"), before)
    same_area(before, after, DIALOG_AREA, "no dialog")
    same_area(before, after, LIST_AREA, "list")
    records(r.file("a.gly"), 300, 300, 3)


@case
def a_key_held_over_a_dialog_acts_only_when_pressed_again():
    # Enter held on the last answer: its repeats do not open the edit room.
    # Then D held while a save dialog opens and let go in it: the edit room
    # does not paint with it.
    held = session([*newset(8, 8, 2)[:-1], "repeat Enter 4", "dump held.bin",
                    "press d", "key Alt+s", "release d", "type a.gly", "key Enter",
                    "key Enter", "key Enter", *save("b.gly"), "key Alt+x"])
    plain = session([*newset(8, 8, 2), "dump plain.bin", "key Alt+x"])
    assert held.rc == 1 and held.stderr == b"", held.stderr
    assert held.dump("held.bin").data == plain.dump("plain.bin").data
    assert [rec.pixels() for rec in records(held.file("b.gly"), 8, 8, 2)] == [set(), set()]


@case
def modifiers_let_go_after_a_dialog_are_up_for_the_next():
    # Shift held on the Enter that ends a dialog and let go afterwards; Ctrl
    # or right Ctrl held on the Esc that abandons one. The next dialog types
    # plainly each time.
    lines = [*newset(8, 8, 1),
             "key Alt+s", "type A", "press Shift", "key b", "key Enter", "release Shift",
             *save("cd.fnt"),
             "key Alt+s", "type x", "press Shift", "key Enter", "release Shift",
             *newset(16, 16, 1), *save("16.gly"),
             "key Alt+s", "press Ctrl", "key Esc", "release Ctrl", *save("ctrl.gly"),
             "key Alt+s", "press RCtrl", "key Esc", "release RCtrl", *save("rctrl.gly"),
             "key Alt+x"]
    r = session(lines)
    assert r.rc == 1 and r.stderr == b"", r.stderr
    names = set(os.listdir(r.folder))
    assert {"AB", "cd.fnt", "ctrl.gly", "rctrl.gly"} <= names, sorted(names)
    records(r.file("cd.fnt"), 8, 8, 1)
    records(r.file("16.gly"), 16, 16, 1)


@case
def right_alt_let_go_after_a_message_does_not_freeze_dialogs():
    # Right Alt pressed in the message, held on the key that closes it and
    # let go afterwards: the next dialog still takes Enter.
    lines = [*full_set(), "key Alt+i", "press RAlt", "key Space", "release RAlt",
             *save("a.gly"), "key Alt+x"]
    r = session(lines, args=FULL_HEAP)
    assert r.rc == 1 and r.stderr == b"", r.stderr
    records(r.file("a.gly"), 300, 300, 3)


def bad_files():
    good = block(16, 16, {(3, 3)})
    rec = lambda **kw: (struct.pack("<hhhh", kw.get("w", 16), kw.get("h", 16), kw.get("p", 0),
                                    kw.get("n", 2)) + good[8:])
    return {
        "short.gly": b"\x10\x00\x10",
        "empty.gly": b"",
        "zerowide.gly": rec(w=0),
        "toowide.gly": rec(w=301),
        "negative.gly": rec(h=-16),
        "toohigh.gly": rec(h=301),
        "nowhole.gly": good[:40],
        "otherwidth.gly": good + rec(w=15, n=2),
        "otherheight.gly": good + rec(h=15),
        "phase8.gly": good + rec(p=8, n=3),
        "phase-1.gly": good + rec(p=-1, n=2),
        "rowbytes.gly": good + rec(p=3, n=2),
        "folder": None,  # opens, then every read fails
    }


@case
def refused_files_keep_the_set():
    files = bad_files()
    lines = [*newset(16, 16, 3), "key Right", *paint([(2, 2)]), "dump before.bin"]
    for name in [*files, "missing.gly"]:
        lines += [*load(name, drop=True), f"dump msg-{name}.bin", "key Space", f"dump after-{name}.bin"]
    lines += [*save("kept.gly"), "key Alt+x"]
    r = session(lines, files=files)
    before = r.dump("before.bin")
    recs = records(r.file("kept.gly"), 16, 16, 3)
    assert [rec.pixels() for rec in recs] == [set(), {(2, 2)}, set()]
    texts = {}
    for name in [*files, "missing.gly"]:
        after = r.dump(f"after-{name}.bin")
        assert after.data == before.data, f"{name}: the screen did not come back"
        texts[name] = message_shown(r.dump(f"msg-{name}.bin"), before)
    bad = [texts[n] for n in files]
    assert all(t == bad[0] for t in bad), "one message for every bad file"
    assert texts["missing.gly"] != bad[0], "a missing file has its own message"


def size_limit(nbytes):
    def apply():
        resource.setrlimit(resource.RLIMIT_FSIZE, (nbytes, nbytes))
    return apply


def as_user(uid, gid):
    def apply():
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    return apply


def nobody():
    """The uid and gid of the user nobody, for cases run as an ordinary user."""
    if os.geteuid() != 0:
        raise Skip("needs root to run as another user")
    try:
        pw = pwd.getpwnam("nobody")
    except KeyError:
        raise Skip("no user nobody")
    return pw.pw_uid, pw.pw_gid


def program_for(uid, gid):
    """The program and its fonts copied where the user may run them, wherever
    the tree is checked out: (the folder, the program)."""
    source_fonts = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fonts")
    bindir = tempfile.mkdtemp(prefix="glyphed-e2e-bin-")
    os.chmod(bindir, 0o755)
    program = shutil.copy(GLYPHED, bindir)
    shutil.copytree(source_fonts, os.path.join(bindir, "fonts"))
    child = os.fork()
    if child == 0:
        as_user(uid, gid)()
        os._exit(0 if os.access(program, os.X_OK) else 1)
    if os.waitpid(child, 0)[1] != 0:
        shutil.rmtree(bindir, ignore_errors=True)
        raise Skip("the user cannot run the program from the temporary folder")
    return bindir, program


def refused_save(r, msg, *afters):
    """The message of a failed save stands alone (the prompt's lower half is
    gone), and after a key the screen is as it was before (before.bin)."""
    before, shot = r.dump("before.bin"), r.dump(msg)
    message_shown(shot, before)
    same_area(before, shot, (100, 151, 500, 200), "below the message")
    for name in afters:
        assert r.dump(name).data == before.data, f"{name}: the screen did not come back"


@case
def failed_save_keeps_the_old_file():
    # A file size limit below the set's size: the save fails, the program
    # goes on, the old file is whole and nothing is left beside it.
    old = b"OLD CONTENT"
    lines = [*newset(300, 300, 4), "dump before.bin", *save("keep.gly"), "dump msg.bin", "key Space",
             "dump after.bin", *save("nodir/x.gly"), "key Space", "dump after2.bin",
             "key Alt+x"]
    r = session(lines, files={"keep.gly": old}, preexec=size_limit(40000))
    assert r.rc == 1, r.rc
    assert r.file("keep.gly") == old
    assert sorted(os.listdir(r.folder)) == ["after.bin", "after2.bin", "before.bin", "keep.gly",
                                            "msg.bin", "script.txt"], os.listdir(r.folder)
    refused_save(r, "msg.bin", "after.bin", "after2.bin")


@case
def save_keeps_links_and_other_files():
    # The temporary file never takes a name that is there; a link stays a
    # link; hard links stay one file; a FIFO is refused, also by load, and
    # nothing waits on it.
    folder = tempfile.mkdtemp(prefix="glyphed-e2e-")
    os.mkdir(os.path.join(folder, "sub"))
    for name, data in (("font.$$$", b"unrelated"), ("victim", b"victim"), ("font2", b"old"),
                       ("sub/real.gly", b"old"), ("hard1", b"old")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    os.symlink("victim", os.path.join(folder, "font2.$$$"))
    os.symlink("sub/real.gly", os.path.join(folder, "link.gly"))
    os.link(os.path.join(folder, "hard1"), os.path.join(folder, "hard2"))
    os.mkfifo(os.path.join(folder, "pipe"))
    os.mkfifo(os.path.join(folder, "pipe.$$$"))
    lines = [*newset(8, 8, 2), "key Right", *paint([(1, 2)]),
             *save("font"), *save("font2"), *save("link.gly"), *save("hard1"), "key Space", *save("other"),
             "dump before.bin", *save("pipe"), "dump msg.bin", "key Space", "dump after.bin",
             *load("pipe"), "key Space", "dump lafter.bin", *save("kept.gly"), "key Alt+x"]
    r = session(lines, folder=folder, timeout=30)
    assert r.rc == 1, r.rc
    want = r.file("kept.gly")
    assert [rec.pixels() for rec in records(want, 8, 8, 2)] == [set(), {(1, 2)}]
    assert r.file("font") == r.file("font2") == r.file("other") == want
    assert r.file("font.$$$") == b"unrelated" and r.file("victim") == b"victim"
    assert os.path.islink(r.path("font2.$$$")) and os.path.islink(r.path("link.gly"))
    assert r.file("sub/real.gly") == want
    assert r.file("hard2") == want and os.path.samefile(r.path("hard1"), r.path("hard2"))
    assert stat.S_ISFIFO(os.stat(r.path("pipe")).st_mode)
    assert stat.S_ISFIFO(os.stat(r.path("pipe.$$$")).st_mode)
    assert sorted(os.listdir(r.folder)) == sorted(
        ["after.bin", "before.bin", "font", "font.$$$", "font2", "font2.$$$", "hard1", "hard2",
         "kept.gly", "lafter.bin", "link.gly", "msg.bin", "other", "pipe", "pipe.$$$", "script.txt",
         "sub", "victim"]), os.listdir(r.folder)
    refused_save(r, "msg.bin", "after.bin", "lafter.bin")


@case
def in_place_save_is_said_first():
    # A file with another link is written in place: a message says so before
    # anything is written; Esc there abandons the save (no failure message,
    # the file as it was), any other key writes both names, and the copy of
    # the old file is gone once the save is done.
    old = b"old content"
    folder = tempfile.mkdtemp(prefix="glyphed-e2e-")
    with open(os.path.join(folder, "one.gly"), "wb") as f:
        f.write(old)
    os.link(os.path.join(folder, "one.gly"), os.path.join(folder, "two.gly"))
    lines = [*newset(8, 8, 2), *paint([(3, 4)]), "dump before.bin", *save("one.gly"), "dump notice.bin",
             "key Esc", "dump esc.bin", *save("one.gly"), "key Space", "dump done.bin", *save("kept.gly"),
             "key Alt+x"]
    r = session(lines, folder=folder, timeout=30)
    assert r.rc == 1, (r.rc, r.stderr)
    before = r.dump("before.bin")
    message_shown(r.dump("notice.bin"), before)
    assert r.dump("esc.bin").data == before.data, "Esc left something on the screen"
    assert r.dump("done.bin").data == before.data, "the save said more than the notice"
    assert r.file("one.gly") == r.file("two.gly") == r.file("kept.gly")
    assert os.path.samefile(r.path("one.gly"), r.path("two.gly"))
    assert not os.path.exists(r.path("one.gly~")), "the copy of the old file stayed"


@case
def start_removes_what_killed_saves_left():
    # Temporary files of ours that no save holds go at start, here and in
    # the state folder; a name that is not ours stays.
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    os.mkdir(os.path.join(state, "glyphed"), 0o700)
    with open(os.path.join(state, "glyphed", ".glyphed-k1ll3d00.tmp"), "wb") as f:
        f.write(b"half a recovery file")
    r = session(["key Alt+x"], state=state,
                files={".glyphed-abcd1234.tmp": b"half a set", ".glyphed-mine.tmp": b"the user's"})
    assert r.rc == 1, r.rc
    assert sorted(os.listdir(r.folder)) == [".glyphed-mine.tmp", "script.txt"], os.listdir(r.folder)
    assert os.listdir(os.path.join(state, "glyphed")) == [], os.listdir(state)


def address_limit(nbytes):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (nbytes, nbytes))
    return apply


@case
def host_out_of_memory_is_a_message():
    # The host's memory runs out while a small packed font unpacks (Alt+L)
    # and while a big set is exported (Alt+W): each is a message, the set
    # stays, and the program goes on; the converter says it in one line.
    if "ASAN_OPTIONS" in os.environ:
        raise Skip("an address-space limit does not go with the sanitizers")
    import gzip
    psf = struct.pack("<8I", 0x864AB572, 0, 32, 0, 250 << 20, 1, 1, 1) + bytes(250 << 20)
    files = {"huge.psf.gz": gzip.compress(psf, 1), "junk.psf": b"not a font"}
    lines = [*newset(300, 300, 8000), *paint([(1, 1)]), "dump before.bin", *load("huge.psf.gz", drop=True),
             "dump nomem.bin", "key Space", *load("junk.psf", drop=True), "dump bad.bin", "key Space",
             "key Alt+w", "type big.bdf", "key Enter", "key Enter", "dump nosave.bin", "key Space",
             "dump after.bin",  # (Enter: the first code offered)
             *save("kept.gly"), "key Alt+x"]
    # Room for the program, its 100 MB heap and the export's copy of the set,
    # not for one copy more.
    r = session(lines, files=files, args=("--heap", str(100 << 20)), preexec=address_limit(245 << 20), timeout=60)
    assert r.rc == 1 and r.stderr == b"", (r.rc, r.stderr[-300:])
    before = r.dump("before.bin")
    texts = [message_shown(r.dump(n), before) for n in ("nomem.bin", "bad.bin", "nosave.bin")]
    assert texts[0] != texts[1], "out of memory said as a bad file"
    assert r.dump("after.bin").data == before.data
    assert not os.path.exists(r.path("big.bdf"))
    kept = records(r.file("kept.gly"), 300, 300, 8000)
    assert kept[0].pixels() == {(1, 1)} and len(kept) == 8000
    p = subprocess.run([GLYPHED, "convert", "huge.psf.gz", "out.bdf"], cwd=r.folder, capture_output=True,
                       preexec_fn=address_limit(300 << 20), timeout=60)
    assert p.returncode == 1 and p.stderr.count(b"\n") == 1, (p.returncode, p.stderr[-300:])
    assert not os.path.exists(r.path("out.bdf"))


@case
def out_of_memory_in_the_jamo_fit_is_a_message():
    # Alt+W of a syllable font to HANKOP.FNT fits the pieces in the host's
    # own memory. Just below the address limit where the file gets written,
    # the fit (or the set's copy before it) runs out: a message, and the
    # program goes on to its Alt+X, not an ending.
    if "ASAN_OPTIONS" in os.environ:
        raise Skip("an address-space limit does not go with the sanitizers")
    unifont = "/usr/share/unifont/unifont.hex"
    if not os.path.exists(unifont):
        raise Skip(f"{unifont} missing")
    with open(unifont, "rb") as f:
        syllables = b"".join(l for l in f if 0xAC00 <= int(l.split(b":")[0], 16) <= 0xD7A3)
    folder = tempfile.mkdtemp(prefix="glyphed-e2e-")
    lines = [*load("h.hex"), *paint([(1, 1)]), "key Alt+w", "type HANKOP.FNT", "key Enter", "key Space",
             "key Space", "key Alt+x"]

    def run(limit):
        if os.path.exists(os.path.join(folder, "HANKOP.FNT")):
            os.remove(os.path.join(folder, "HANKOP.FNT"))
        r = session(lines, files={"h.hex": syllables}, folder=folder, preexec=address_limit(limit), timeout=60)
        return r, os.path.exists(r.path("HANKOP.FNT"))

    low, high = 16 << 20, 96 << 20
    assert run(high)[1], "no HANKOP.FNT with room to spare"
    while high - low > 64 << 10:
        mid = (low + high) // 2
        if run(mid)[1]:
            high = mid
        else:
            low = mid
    r = run(low)[0]
    assert r.rc == 1 and r.stderr == b"", (low, r.rc, r.stderr[-300:])


@case
def small_files_claiming_large_fonts_are_refused_at_once():
    # A 16 KB packed PSF of 16 million glyphs, a BDF of one-pixel glyphs on
    # 1024 x 1024 cells: refused with one line within a small address space,
    # by the converter and by Alt+L, which keeps the set.
    if "ASAN_OPTIONS" in os.environ:
        raise Skip("an address-space limit does not go with the sanitizers")
    import gzip
    psf = struct.pack("<8I", 0x864AB572, 0, 32, 0, 16 << 20, 1, 1, 1) + bytes(16 << 20)
    bdf = ("STARTFONT 2.1\nFONTBOUNDINGBOX 1024 1024 0 0\nCHARS 5000\n" +
           "STARTCHAR a\nENCODING 65\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n" * 5000 + "ENDFONT\n").encode()
    files = {"bomb.psf.gz": gzip.compress(psf, 9), "bomb.bdf.gz": gzip.compress(bdf, 9)}
    assert all(len(d) < 40000 for d in files.values())
    lines = [*newset(8, 8, 2), *paint([(2, 2)]), "dump before.bin", *load("bomb.psf.gz", drop=True), "dump msg.bin",
             "key Space", *load("bomb.bdf.gz", drop=True), "key Space", *save("kept.gly"), "key Alt+x"]
    r = session(lines, files=files, preexec=address_limit(1 << 30), timeout=60)
    assert r.rc == 1 and r.stderr == b"", (r.rc, r.stderr[-300:])
    message_shown(r.dump("msg.bin"), r.dump("before.bin"))
    assert [rec.pixels() for rec in records(r.file("kept.gly"), 8, 8, 2)] == [{(2, 2)}, set()]
    for name in files:
        p = subprocess.run([GLYPHED, "convert", name, "out.psf"], cwd=r.folder, capture_output=True,
                           preexec_fn=address_limit(1 << 30), timeout=60)
        assert p.returncode == 1 and p.stderr.count(b"\n") == 1 and b" too large" in p.stderr, (name, p)
        assert not os.path.exists(r.path("out.psf"))


@case
def shots_and_dumps_do_not_follow_links():
    # A link planted where a shot or a dump goes, to nothing or to a file:
    # refused with a line, and nothing made or changed where it leads.
    outside = tempfile.mkdtemp(prefix="glyphed-e2e-outside-")
    folder = tempfile.mkdtemp(prefix="glyphed-e2e-")
    with open(os.path.join(outside, "victim"), "wb") as f:
        f.write(b"victim")
    for name, to in (("a.png", "made.png"), ("b.bin", "made.bin"), ("c.png", "victim")):
        os.symlink(os.path.join(outside, to), os.path.join(folder, name))
    r = session(["shot a.png", "dump b.bin", "shot c.png", "shot ok.png", "key Alt+x"], folder=folder)
    assert r.rc == 1, r.rc
    assert r.stderr.count(b"cannot write") == 3, r.stderr
    assert sorted(os.listdir(outside)) == ["victim"], os.listdir(outside)
    with open(os.path.join(outside, "victim"), "rb") as f:
        assert f.read() == b"victim"
    assert os.path.getsize(r.path("ok.png")) > 0


@case
def full_disk_keeps_a_file_written_in_place():
    # A file with another hard link is written in place; on a disk without
    # room for the new set it stays as it was (both names), and the save
    # says it failed.
    folder = tempfile.mkdtemp(prefix="glyphed-e2e-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder],
                      capture_output=True).returncode != 0:
        raise Skip("cannot mount a small tmpfs here")
    try:
        old = os.urandom(10000)
        with open(os.path.join(folder, "hard1"), "wb") as f:
            f.write(old)
        os.link(os.path.join(folder, "hard1"), os.path.join(folder, "hard2"))
        with open(os.path.join(folder, "filler"), "wb") as f:
            f.write(bytes(30000))
        out = tempfile.mkdtemp(prefix="glyphed-e2e-")  # the dumps find no room on the small disk
        lines = [*newset(300, 300, 4), f"dump {out}/before.bin", *save("hard1"), "key Space", f"dump {out}/msg.bin",
                 "key Space", "key Alt+x"]
        r = session(lines, folder=folder, timeout=30)
        assert r.rc == 1, (r.rc, r.stderr)
        assert r.file("hard1") == old, f"the old file is now {len(r.file('hard1'))} other bytes"
        assert os.path.samefile(r.path("hard1"), r.path("hard2"))
        shots = Run(out, 0, b"")
        message_shown(shots.dump("msg.bin"), shots.dump("before.bin"))
    finally:
        subprocess.run(["umount", folder])
        shutil.rmtree(folder, ignore_errors=True)


@case
def ordinary_user_gets_what_a_plain_open_gives():
    # Run as nobody: a read-only file and another user's file in a sticky
    # folder are not replaced; a file in a folder that takes no new files
    # is written in place; an unreadable file is not called missing.
    uid, gid = nobody()
    bindir, program = program_for(uid, gid)
    folder = tempfile.mkdtemp(prefix="glyphed-e2e-")
    os.chmod(folder, 0o777)

    def make(name, mode, owner, data=None):
        full = os.path.join(folder, name)
        if data is None:
            os.mkdir(full)
        else:
            with open(full, "wb") as f:
                f.write(data)
        os.chown(full, *owner)
        os.chmod(full, mode)

    me, root = (uid, gid), (0, 0)
    make("mine", 0o755, me)
    make("mine/readonly.gly", 0o444, me, b"old")
    make("mine/unreadable.gly", 0o200, me, b"old")
    make("mine/kept.gly", 0o640, me, b"old")
    make("sticky", 0o1777, root)
    make("sticky/roots.gly", 0o644, root, b"old")
    make("closed", 0o555, me)
    make("closed/open.gly", 0o644, me, b"old")
    lines = [*newset(8, 8, 2), "key Right", *paint([(3, 3)]), "dump before.bin"]
    for name in ("mine/readonly.gly", "sticky/roots.gly"):
        lines += [*save(name), f"dump msg-{os.path.dirname(name)}.bin", "key Space"]
    lines += [*save("closed/open.gly"), "key Space", *save("mine/kept.gly"), *save("new.gly")]
    for name in ("mine/unreadable.gly", "missing.gly"):
        lines += [*load(name), f"dump msg-{name.replace('/', '-')}.bin", "key Space"]
    lines += ["dump after.bin", "key Alt+x"]
    ino = os.stat(os.path.join(folder, "closed/open.gly")).st_ino
    try:
        r = session(lines, folder=folder, preexec=as_user(uid, gid), timeout=30, program=program)
    finally:
        shutil.rmtree(bindir, ignore_errors=True)
    assert r.rc == 1, (r.rc, r.stderr)
    want = r.file("new.gly")
    assert [rec.pixels() for rec in records(want, 8, 8, 2)] == [set(), {(3, 3)}]
    assert r.file("mine/readonly.gly") == b"old" and r.file("sticky/roots.gly") == b"old"
    st = os.stat(r.path("mine/readonly.gly"))
    assert (st.st_uid, stat.S_IMODE(st.st_mode)) == (uid, 0o444)
    assert os.stat(r.path("sticky/roots.gly")).st_uid == 0
    assert r.file("closed/open.gly") == want and os.stat(r.path("closed/open.gly")).st_ino == ino
    assert r.file("mine/kept.gly") == want
    assert stat.S_IMODE(os.stat(r.path("mine/kept.gly")).st_mode) == 0o640
    assert sorted(os.listdir(r.path("closed"))) == ["open.gly"]
    assert sorted(os.listdir(r.path("sticky"))) == ["roots.gly"]
    assert sorted(os.listdir(r.path("mine"))) == ["kept.gly", "readonly.gly", "unreadable.gly"]
    before = r.dump("before.bin")
    assert r.dump("after.bin").data == before.data
    nosave = [message_shown(r.dump(f"msg-{d}.bin"), before) for d in ("mine", "sticky")]
    assert nosave[0] == nosave[1]
    noread = message_shown(r.dump("msg-mine-unreadable.gly.bin"), before)
    missing = message_shown(r.dump("msg-missing.gly.bin"), before)
    assert len({str(nosave[0]), str(noread), str(missing)}) == 3, "three different messages"


@case
def dialogs_open_with_little_memory():
    # The heap is all but used up: the save still works, and the other
    # dialogs and messages open and put the screen back.
    lines = [*newset(64, 64, 13007), "key Alt+i", "key Alt+i", "key Alt+i", "dump before.bin",
             *save("full.gly"), "dump saved.bin",
             "key Alt+n", "key Esc", "dump n.bin",
             *load("missing.gly"), "dump msg.bin", "key Space", "dump l.bin",
             *save("nodir/x.gly"), "key Space", "dump s.bin", "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.rc
    recs = records(r.file("full.gly"), 64, 64, 13010)
    assert all(not rec.pixels() for rec in recs[:5])
    before = r.dump("before.bin")
    for d in ("saved.bin", "n.bin", "l.bin", "s.bin"):
        assert r.dump(d).data == before.data, d
    message_shown(r.dump("msg.bin"), before)


@case
def escape_abandons_dialogs():
    lines = [*newset(16, 16, 3), "key Right", *paint([(1, 1)]), "dump before.bin",
             "key Alt+n", *answer("8"), "key Esc", "dump n.bin",
             "key Alt+s", "type x.gly", "key Esc", "dump s.bin",
             "key Alt+l", "type x.gly", "key Esc", "dump l.bin",
             *save("kept.gly"), "key Alt+x"]
    r = session(lines)
    before = r.dump("before.bin")
    for d in ("n.bin", "s.bin", "l.bin"):
        assert r.dump(d).data == before.data, d
    assert not os.path.exists(r.path("x.gly"))
    recs = records(r.file("kept.gly"), 16, 16, 3)
    assert [rec.pixels() for rec in recs] == [set(), {(1, 1)}, set()]


@case
def out_of_memory_keeps_the_set():
    # A small heap: a set of 300 x 300 glyphs does not fit beside the first,
    # made, loaded, or built from a BDF as its glyphs come.
    heap = 120 * 1024  # the five fonts take 56512 bytes of it
    big = block(300, 300, {(0, 0)}) * 10
    glyph = "STARTCHAR g\nENCODING 65\nSWIDTH 500 0\nDWIDTH 300 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n"
    bdf = ("STARTFONT 2.1\nFONT big\nSIZE 300 75 75\nFONTBOUNDINGBOX 300 300 0 0\nCHARS 30\n" + glyph * 30 +
           "ENDFONT\n").encode()
    lines = [*newset(16, 16, 4), "key Right", *paint([(4, 4)]), "dump before.bin",
             *newset(300, 300, 10, drop=True), "dump msg.bin", "key Space", "dump after.bin",
             *load("big.gly", drop=True), "dump lmsg.bin", "key Space", "dump lafter.bin",
             *load("big.bdf", drop=True), "dump bmsg.bin", "key Space", "dump bafter.bin",
             *save("kept.gly"), "key Alt+x"]
    r = session(lines, args=["--heap", str(heap)], files={"big.gly": big, "big.bdf": bdf})
    assert r.rc == 1
    before = r.dump("before.bin")
    texts = []
    for msg, after in (("msg.bin", "after.bin"), ("lmsg.bin", "lafter.bin"), ("bmsg.bin", "bafter.bin")):
        texts.append(message_shown(r.dump(msg), before))
        after = r.dump(after)
        same_area(before, after, LIST_AREA, "list")
        same_area(before, after, (0, 30, 260, 125), "status")
    assert texts[0] == texts[1] == texts[2], "all say memory ran out"
    recs = records(r.file("kept.gly"), 16, 16, 4)
    assert [rec.pixels() for rec in recs] == [set(), {(4, 4)}, set(), set()]


@case
def any_key_closes_a_message():
    # In Hangul input a jamo key closes a message as any other key does; so
    # do the toggle keys, which leave the mode as it was.
    lines = [*newset(16, 16, 2), "dump before.bin", "key Alt+l", "key F11", "dump hangul.bin", "key Esc"]
    for n, key in enumerate(["r", "F11", "Shift+Space", "k"]):
        lines += ["key Alt+l", "type qnfdj", "key Enter", f"dump msg{n}.bin", f"key {key}",
                  f"dump after{n}.bin"]
    lines += ["key Alt+l", "dump still.bin", "key Esc", "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.rc
    before = r.dump("before.bin")
    for n in range(4):
        message_shown(r.dump(f"msg{n}.bin"), before)
        assert r.dump(f"after{n}.bin").data == before.data, f"message {n} did not close"
    assert r.dump("still.bin").area(*MODE_AREA) == r.dump("hangul.bin").area(*MODE_AREA), "mode changed"


@case
def dialogs_show_the_input_modes():
    # Latin and insert at the first dialog; both modes carry over to the
    # next dialogs, and the prompt window shows them.
    lines = [*newset(16, 16, 1), "dump main.bin",
             "key Alt+s", "dump latin.bin", "key F11", "dump hangul.bin", "key Ins",
             "dump overwrite.bin", "key Ins", "dump insert.bin", "key Esc",
             "key Alt+l", "dump carried.bin", "type gksrmf", "key Enter", "key Space",
             "key Alt+s", "key Ins", "dump both.bin", "key F11", "key Ins", "dump back.bin",
             "key Esc", "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.rc
    d = {n: r.dump(f"{n}.bin") for n in ("main", "latin", "hangul", "overwrite", "insert",
                                         "carried", "both", "back")}
    mode = {n: scr.area(*MODE_AREA) for n, scr in d.items()}
    ins = {n: scr.area(*INSERT_AREA) for n, scr in d.items()}
    for n in d:
        if n != "main":
            assert any(any(row) for row in mode[n]) and any(any(row) for row in ins[n]), f"{n}: no indicator"
    # "삽입" is drawn as in the main screen's label "ALT_I 삽입하기", there dark on white
    label = d["main"].area(58, 180, 89, 195)
    assert ins["latin"] == [[1 - p for p in row] for row in label], "insert is not shown as 삽입"
    assert mode["latin"] != mode["hangul"], "the Hangul toggle does not show"
    assert ins["overwrite"] != ins["insert"] and ins["insert"] == ins["latin"], "Ins does not show"
    assert mode["carried"] == mode["hangul"] and ins["carried"] == ins["latin"], "the next dialog"
    assert mode["both"] == mode["hangul"] and ins["both"] == ins["overwrite"], "after a Hangul name"
    assert mode["back"] == mode["latin"] and ins["back"] == ins["latin"], "toggled back"


# ---- Undo and redo ------------------------------------------------------------------------


class SetModel:
    """The set as a plain list of glyphs (pixel sets) and the cursor, with
    undo as a list of (before, after) states: what undo of k steps must give
    back, however the editor keeps it."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.glyphs, self.pnum = None, 1
        self.steps, self.done = [], 0
        self.clip = None
        self.cols, self.rows = grid(w, h)

    def state(self):
        return (None if self.glyphs is None else tuple(self.glyphs), self.pnum)

    def change(self, glyphs, after, always=False):
        if not always and tuple(glyphs) == tuple(self.glyphs):
            return
        before = self.state()
        self.glyphs, self.pnum = list(glyphs), after
        del self.steps[self.done:]
        self.steps.append((before, self.state()))
        self.done += 1

    def put(self, state):
        glyphs, pnum = state
        self.glyphs = None if glyphs is None else list(glyphs)
        self.pnum = pnum

    def undo(self):
        if self.done:
            self.done -= 1
            self.put(self.steps[self.done][0])

    def redo(self):
        if self.done < len(self.steps):
            self.put(self.steps[self.done][1])
            self.done += 1

    def move(self, key):
        n, total, per = self.pnum, len(self.glyphs), self.cols * self.rows
        to = {"Right": n + 1 if n < total else n, "Left": n - 1 if n > 1 else n,
              "Down": n + self.cols if n + self.cols <= total else n,
              "Up": n - self.cols if n - self.cols >= 1 else n,
              "PgDn": min(n + per, total), "PgUp": max(n - per, 1), "Home": 1, "End": total}
        self.pnum = to[key]

    def cell(self):
        per = self.cols * self.rows
        k = self.pnum - 1
        return k // per, k % self.cols, (k % per) // self.cols


def random_session(seed, count):
    """Random commands, undos and redos with a save and a dump after each;
    the model's state after each, to check them against."""
    import random
    rnd = random.Random(seed)
    w = h = 40
    m = SetModel(w, h)
    lines = [*newset(w, h, 34)]
    m.change([frozenset()] * 34, 1, always=True)
    saved, checks = {}, []
    for i in range(count):
        op = rnd.choice(["ins", "era", "copy", "paste", "paint", "paint", "clear", "move", "move",
                         "undo", "undo", "undo", "redo", "redo", "new", "load"])
        g = m.glyphs
        if g is None and op not in ("undo", "new", "load"):
            op = "redo"  # no set: the glyph commands do nothing
        if op == "ins":
            lines.append("key Alt+i")
            m.change(g[:m.pnum - 1] + [frozenset()] + g[m.pnum - 1:], m.pnum, always=True)
        elif op == "era":
            lines.append("key Alt+e")
            if len(g) >= 2:
                rest = g[:m.pnum - 1] + g[m.pnum:]
                m.change(rest, min(m.pnum, len(rest)), always=True)
        elif op == "copy":
            lines.append("key Alt+c")
            m.clip = g[m.pnum - 1]
        elif op == "paste":
            lines.append("key Alt+v")
            if m.clip is not None:
                m.change(g[:m.pnum - 1] + [m.clip] + g[m.pnum:], m.pnum)
        elif op in ("paint", "clear"):
            x, y = rnd.randrange(8), rnd.randrange(8)
            lines += ["key Enter", *moves(x, y), "key d" if op == "paint" else "key e", "key Enter"]
            px = g[m.pnum - 1] | {(x, y)} if op == "paint" else g[m.pnum - 1] - {(x, y)}
            m.change(g[:m.pnum - 1] + [frozenset(px)] + g[m.pnum:], m.pnum)
        elif op == "move":
            key = rnd.choice(["Right", "Left", "Down", "Up", "PgDn", "PgUp", "Home", "End"])
            lines.append(f"key {key}")
            m.move(key)
        elif op == "undo":
            lines.append("key Alt+u")
            m.undo()
        elif op == "redo":
            lines.append("key Alt+r")
            m.redo()
        elif op == "new":
            n = rnd.randrange(1, 40)
            lines += newset(w, h, n)
            m.change([frozenset()] * n, 1, always=True)
        elif op == "load" and saved:
            name = rnd.choice(sorted(saved))
            lines += load(name)
            m.change(saved[name], 1, always=True)
        if m.glyphs is None:
            continue
        name = f"s{i}"
        lines += [*save(name), f"dump d{i}"]
        saved[name] = list(m.glyphs)
        checks.append((name, f"d{i}", m.state(), m.cell()))
    lines.append("key Alt+x")
    return lines, checks, m


@case
def undo_against_a_model():
    for seed in (1, 2, 3):
        lines, checks, m = random_session(seed, 90)
        r = session(lines)
        assert r.rc == 1, r.stderr
        for name, dump, (glyphs, pnum), (page, cx, cy) in checks:
            recs = records(r.file(name), m.w, m.h, len(glyphs))
            got = [rec.pixels() for rec in recs]
            assert got == [set(g) for g in glyphs], f"seed {seed}, {name}: the set differs"
            scr = r.dump(dump)
            check_page(scr, recs, m.w, m.h, page)
            check_highlight(scr, m.w, m.h, cx, cy)



@case
def undo_redo_bytes():
    # Glyph 1 painted, pasted onto 2, 3 inserted and erased: each step undone
    # and redone, the file's bytes as the editor writes them.
    mark = block(8, 8, {(0, 0)})
    blank = block(8, 8, set())
    lines = [*newset(8, 8, 2), *paint([(0, 0)]), "key Alt+c", "key Right", "key Alt+v",
             "key Alt+i", "key Alt+e", "key Alt+e",      # [mark, mark'] -> [mark, B, mark'] -> ... -> [mark]
             *save("a.gly"),
             "key Alt+u", *save("b.gly"),                 # the last erase undone
             "key Alt+u", "key Alt+u", "key Alt+u", *save("c.gly"),  # back before the paste
             "key Alt+r", "key Alt+r", *save("d.gly"),    # paste and insert again
             *paint([(1, 1)]), "key Alt+r", *save("e.gly"),  # a new change ends the redo steps
             "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.stderr
    pasted = mark  # copied from column 0, at x 280: phase 0
    want = {"a": mark, "b": mark + pasted, "c": mark + blank, "d": mark + blank + pasted,
            "e": mark + block(8, 8, {(1, 1)}) + pasted}
    for name, data in want.items():
        assert r.file(name + ".gly") == data, f"{name}.gly: {r.file(name + '.gly').hex()}"


# ---- Recovery -------------------------------------------------------------------------


def kept_in(folder):
    """The sets kept in a folder of kept sets, newest first: (name, bytes)."""
    names = [n for n in os.listdir(folder) if n.endswith(".gly")]
    names.sort(key=lambda n: os.stat(os.path.join(folder, n)).st_mtime_ns, reverse=True)
    out = []
    for n in names:
        with open(os.path.join(folder, n), "rb") as f:
            out.append((n, f.read()))
    return out


def kept_sets(state):
    return kept_in(os.path.join(state, "glyphed"))


def kept_set(state):
    """The one set kept in the state folder, with its side file beside it."""
    sets = kept_sets(state)
    assert len(sets) == 1, [n for n, _ in sets]
    name, data = sets[0]
    assert sorted(os.listdir(os.path.join(state, "glyphed"))) == [name, name[:-4] + ".inf"]
    return data


def kept_elsewhere(folder):
    """The sets kept in the current folder when the state folder could not
    take them: name -> bytes."""
    return {n: d for n, d in kept_in(folder) if n.startswith("glyphed-recovery-")}


def no_message(scr):
    """No message or prompt window over the dialog area."""
    assert not (scr.pixel(100, 100) == 0 and scr.pixel(101, 101) == 1 and scr.pixel(105, 145) == 1)


def start_running(lines, state):
    """A headless run that waits at its script's end, returned once the
    script has taken its line `dump ready.bin`."""
    import time
    folder = tempfile.mkdtemp(prefix="glyphed-e2e-")
    with open(os.path.join(folder, "script.txt"), "w") as f:
        f.write("\n".join([*lines, "wait 3600000"]) + "\n")
    p = subprocess.Popen([GLYPHED, "--headless", "--script", "script.txt", "--timeout", "7200"],
                         cwd=folder, env=dict(os.environ, XDG_STATE_HOME=state),
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for _ in range(600):
        if os.path.exists(os.path.join(folder, "ready.bin")):
            break
        assert p.poll() is None, p.stderr.read()
        time.sleep(0.05)
    return p


def ended_by(p, sig):
    p.send_signal(sig)
    _, err = p.communicate(timeout=60)
    assert p.returncode == 1, (sig, p.returncode, err)


@case
def recovery_offered_at_start():
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    want = block(8, 8, {(2, 3)}) + block(8, 8, set())
    changed = [*newset(8, 8, 2), *paint([(2, 3)]), "key Alt+x"]
    first = session(changed, state=state)
    assert first.rc == 1 and kept_set(state) == want
    # N deletes it and starts without a set.
    no = session(["dump q.bin", "key n", "dump after.bin", "key Alt+x"], state=state)
    assert kept_sets(state) == []
    message_shown(no.dump("q.bin"), no.dump("after.bin"))
    assert no.dump("after.bin").area(*LIST_AREA) == Screen(bytes(32768)).area(*LIST_AREA)
    # Y loads it; any other key is no answer (a Hangul toggle neither: Y is
    # still Y). It is the only copy of the work: a changed set that no
    # Alt+U takes back to no set, kept again at the end.
    session(changed, state=state)
    yes = session(["key x", "key Esc", "key Shift+Space", "key y", "key Alt+u", "key Alt+x"], state=state)
    assert yes.rc == 1 and kept_set(state) == want
    # Its current glyph comes back with it (Alt+E erases it); once saved,
    # nothing is kept.
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    session([*newset(8, 8, 3), "key Right", *paint([(1, 1)]), "key Right", *paint([(5, 5)]), "key Alt+x"],
            state=state)
    back = session(["key y", "key Alt+e", *save("b.gly"), "key Alt+x"], state=state)
    assert back.file("b.gly") == block(8, 8, set()) + block(8, 8, {(1, 1)})
    assert kept_sets(state) == []


@case
def recovery_that_cannot_be_loaded_leaves_the_run_kept():
    # Y to a kept set that will not load (junk, or more than the heap holds):
    # it is said, the file stays for another start, and this run's own
    # changed set is still kept at its end.
    cases = {"junk": (b"\x00\x01junk", []),
             "too big for the heap": (block(300, 300, set()) * 10, ["--heap", str(120 * 1024)])}
    for what, (content, args) in cases.items():
        state = tempfile.mkdtemp(prefix="glyphed-state-")
        os.mkdir(os.path.join(state, "glyphed"), 0o700)
        with open(os.path.join(state, "glyphed", "recovery-old.gly"), "wb") as f:
            f.write(content)
        r = session(["dump q.bin", "key y", "dump msg.bin", "key Space", *newset(8, 8, 1), *paint([(3, 3)]),
                     "key Alt+x"], state=state, args=args)
        assert r.rc == 1, (what, r.rc, r.stderr)
        message_shown(r.dump("msg.bin"), r.dump("q.bin"))
        sets = dict(kept_sets(state))
        assert sets.pop("recovery-old.gly") == content, what
        assert list(sets.values()) == [block(8, 8, {(3, 3)})], what


@case
def recovery_of_editors_running_at_once():
    # Each run keeps its set under a name of its own; the next start offers
    # every one, newest first. While a run holds the set it took back, no
    # other start offers it; its end keeps it under that run's own name.
    import signal
    import time
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    a = start_running([*newset(8, 8, 1), *paint([(1, 1)]), "dump ready.bin"], state)
    b = start_running([*newset(8, 8, 1), *paint([(2, 2)]), "dump ready.bin"], state)
    ended_by(a, signal.SIGTERM)
    # A file's time moves by the kernel's tick (a few ms): two sets kept
    # within one tick are of the same age.
    time.sleep(0.05)
    ended_by(b, signal.SIGTERM)
    sets = kept_sets(state)
    assert [d for _, d in sets] == [block(8, 8, {(2, 2)}), block(8, 8, {(1, 1)})]
    holder = start_running(["key n", "key y", "dump ready.bin"], state)
    assert [n for n, _ in kept_sets(state)] == [sets[1][0]], "N deletes the newest"
    other = session(["dump q.bin", "key Alt+x"], state=state)
    assert other.rc == 1, other.stderr
    no_message(other.dump("q.bin"))
    ended_by(holder, signal.SIGTERM)
    ((name, data),) = kept_sets(state)
    assert data == block(8, 8, {(1, 1)}) and name != sets[1][0]


@case
def recovery_refuses_a_state_folder_it_cannot_trust():
    # Whatever stands where the state folder should be, unless it is a
    # folder of the user's own that no one else may write, nothing goes into
    # it or through it: the set is kept in the current folder under a name
    # that says what it is, the screen says so before the program ends, and
    # the next start there offers it back.
    uid, gid = nobody()
    changed = [*newset(8, 8, 2), "key Right", *paint([(2, 3)])]
    want = block(8, 8, set()) + block(8, 8, {(2, 3)})
    target = tempfile.mkdtemp(prefix="glyphed-target-")

    def plain(p):
        with open(p, "w") as f:
            f.write("not a folder")

    def foreign(p):
        os.mkdir(p, 0o700)
        os.chown(p, uid, gid)

    def open_to_all(p):
        os.mkdir(p)
        os.chmod(p, 0o777)

    cases = {"a plain file": plain, "a FIFO": os.mkfifo,
             "a link to /dev/null": lambda p: os.symlink("/dev/null", p),
             "a link to a folder": lambda p: os.symlink(target, p),
             "another user's folder": foreign, "a folder others may write": open_to_all}
    for what, make in cases.items():
        state = tempfile.mkdtemp(prefix="glyphed-state-")
        spot = os.path.join(state, "glyphed")
        make(spot)
        r = session([*changed, "dump before.bin", "key Alt+x", "dump end.bin"], state=state)
        assert r.rc == 1, (what, r.rc, r.stderr)
        before, end = r.dump("before.bin"), r.dump("end.bin")
        message_shown(end, before)
        assert any(any(row) for row in end.area(120, 160, 490, 176)), f"{what}: no name under the message"
        ((name, data),) = kept_elsewhere(r.folder).items()
        assert data == want and os.path.isfile(r.path(name[:-4] + ".inf")), what
        assert f"is kept in {name}".encode() in r.stderr and b"glyphed: " + spot.encode() in r.stderr, r.stderr
        assert os.listdir(target) == [], what
        if os.path.isdir(spot) and not os.path.islink(spot):
            assert os.listdir(spot) == [], what
        back = session(["key y", *save("back.gly"), "key Alt+x"], state=state, folder=r.folder)
        assert back.rc == 1 and back.file("back.gly") == want, what
        assert kept_elsewhere(r.folder) == {}, f"{what}: saved, yet still kept"
    # A folder of the user's own that others may read is made private.
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    os.mkdir(os.path.join(state, "glyphed"), 0o755)
    r = session([*changed, "key Alt+x"], state=state)
    assert kept_set(state) == want and r.stderr == b"", r.stderr
    assert stat.S_IMODE(os.stat(os.path.join(state, "glyphed")).st_mode) == 0o700


@case
def recovery_never_follows_a_planted_link():
    # As an ordinary user, in a state folder of that user's own: links
    # planted under the names kept sets had or might have lead nowhere.
    # Nothing is made or changed where they point, none is offered, and the
    # set goes into a fresh private file.
    uid, gid = nobody()
    bindir, program = program_for(uid, gid)
    try:
        state = tempfile.mkdtemp(prefix="glyphed-state-")
        aim = tempfile.mkdtemp(prefix="glyphed-aim-")
        folder = tempfile.mkdtemp(prefix="glyphed-e2e-")
        spot = os.path.join(state, "glyphed")
        os.mkdir(spot, 0o700)
        precious = os.path.join(aim, "precious")
        with open(precious, "wb") as f:
            f.write(b"precious")
        links = {"recovery.gly": "made.gly", "recovery.inf": "made.inf", "recovery.cod": "precious",
                 "recovery-0123456789ab.gly": "precious", "recovery-0123456789ab.inf": "precious"}
        for name, to in links.items():
            os.symlink(os.path.join(aim, to), os.path.join(spot, name))
        for path in (state, aim, folder, spot, precious, *(os.path.join(spot, n) for n in links)):
            os.lchown(path, uid, gid)
        r = session(["dump start.bin", *newset(8, 8, 1), *paint([(1, 1)]), "key Alt+x"], state=state,
                    folder=folder, preexec=as_user(uid, gid), program=program, timeout=30)
        assert r.rc == 1, (r.rc, r.stderr)
        no_message(r.dump("start.bin"))
        assert sorted(os.listdir(aim)) == ["precious"], os.listdir(aim)
        with open(precious, "rb") as f:
            assert f.read() == b"precious"
        assert all(os.path.islink(os.path.join(spot, n)) for n in links)
        fresh = sorted(n for n in os.listdir(spot) if n not in links)
        assert len(fresh) == 2 and fresh[1] == fresh[0][:-4] + ".inf", fresh
        st = os.lstat(os.path.join(spot, fresh[0]))
        assert stat.S_ISREG(st.st_mode) and st.st_uid == uid and stat.S_IMODE(st.st_mode) == 0o600
        with open(os.path.join(spot, fresh[0]), "rb") as f:
            assert f.read() == block(8, 8, {(1, 1)})
    finally:
        shutil.rmtree(bindir, ignore_errors=True)


@case
def recovery_as_an_ordinary_user_without_a_home():
    # Neither XDG_STATE_HOME nor HOME, and a user the password file does not
    # know: the state folder is one of the user's own among the temporary
    # files, and the next start offers the set from there. With no place at
    # all (that folder another user's, the current folder closed), the first
    # Alt+X goes back to the set, to be saved, and a second one ends saying
    # the set could not be kept.
    if os.geteuid() != 0:
        raise Skip("needs root to run as another user")
    uid = gid = 54321
    try:
        pwd.getpwuid(uid)
        raise Skip(f"uid {uid} has a password entry here")
    except KeyError:
        pass
    bindir, program = program_for(uid, gid)
    try:
        tmp = tempfile.mkdtemp(prefix="glyphed-tmp-")
        folder = tempfile.mkdtemp(prefix="glyphed-e2e-")
        for d in (tmp, folder):
            os.chown(d, uid, gid)
        user = dict(env={"XDG_STATE_HOME": None, "HOME": None, "TMPDIR": tmp}, preexec=as_user(uid, gid),
                    program=program, timeout=30, folder=folder)
        want = block(8, 8, {(4, 4)})
        changed = [*newset(8, 8, 1), *paint([(4, 4)])]
        first = session([*changed, "key Alt+x"], **user)
        assert first.rc == 1 and first.stderr == b"", (first.rc, first.stderr)
        state = os.path.join(tmp, f"glyphed-{uid}")
        st = os.stat(state)
        assert (st.st_uid, stat.S_IMODE(st.st_mode)) == (uid, 0o700)
        assert [d for _, d in kept_in(state)] == [want]
        again = session(["key y", *save("back.gly"), "key Alt+x"], **user)
        assert again.file("back.gly") == want and kept_in(state) == []
        os.chown(state, 0, 0)
        os.mkdir(os.path.join(folder, "sub"))
        os.chown(os.path.join(folder, "sub"), uid, gid)
        os.chown(folder, 0, 0)
        os.chmod(folder, 0o755)
        none = session([*changed, f"dump {tmp}/before.bin", "key Alt+x", f"dump {tmp}/back.bin", "key Space",
                        f"dump {tmp}/after.bin", "key Alt+x", f"dump {tmp}/end.bin"], **user)
        assert none.rc == 1 and b"could not be kept" in none.stderr, none.stderr
        shown = {n: Screen(open(os.path.join(tmp, n + ".bin"), "rb").read())
                 for n in ("before", "back", "after", "end")}
        message_shown(shown["back"], shown["before"])
        message_shown(shown["end"], shown["before"])
        assert shown["back"].area(110, 160, 490, 176) != shown["end"].area(110, 160, 490, 176)
        assert shown["after"].data == shown["before"].data, "back to the set as it was"
        # The Alt+X the message asks for, pressed while it is shown, ends.
        twice = session([*changed, "key Alt+x", "key Alt+x"], **user)
        assert twice.rc == 1 and b"could not be kept" in twice.stderr, (twice.rc, twice.stderr)
        saved = session([*changed, "key Alt+x", "key Space", *save("sub/s.gly"), "key Alt+x"], **user)
        assert saved.rc == 1 and b"could not be kept" not in saved.stderr, saved.stderr
        assert saved.file("sub/s.gly") == want
    finally:
        shutil.rmtree(bindir, ignore_errors=True)


@case
def recovery_on_signals():
    # Every signal that ends a program unasked ends this one its own way,
    # with the set kept.
    import signal
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE, signal.SIGUSR1,
                signal.SIGALRM):
        state = tempfile.mkdtemp(prefix="glyphed-state-")
        ended_by(start_running([*newset(8, 8, 1), *paint([(7, 7)]), "dump ready.bin"], state), sig)
        assert kept_set(state) == block(8, 8, {(7, 7)}), sig


@case
def recovery_when_the_player_gives_up():
    # A script that stops with a dialog or a message still open runs out of
    # time; the changed set is kept as at any other end.
    for left_open in (["key Alt+s", "type ab"], [*load("none.gly")]):
        r = session([*newset(8, 8, 1), *paint([(7, 7)]), *left_open], args=["--timeout", "1"])
        assert r.rc == 124, (r.rc, r.stderr)
        assert kept_set(r.state) == block(8, 8, {(7, 7)}), left_open
    # So is a run that stops in a long host call: the watchdog's end comes
    # at the next poll point. A syllable font's fit to the Hangul layout
    # takes longer than that timeout.
    unifont = "/usr/share/unifont/unifont.hex"
    if not os.path.exists(unifont):
        raise Skip("unifont missing")
    with open(unifont) as f:
        syllables = "".join(line for line in f if 0xAC00 <= int(line.split(":")[0], 16) <= 0xD7A3)
    r = session([*load("h.hex"), "key Alt+e", "key Alt+w", "type HANKOP.FNT", "key Enter"],
                args=["--timeout", "0.2"], files={"h.hex": syllables.encode()})
    assert r.rc == 124 and b"no poll point" in r.stderr, (r.rc, r.stderr)
    assert len(records(kept_set(r.state), 16, 16, 11171)) == 11171


@case
def alt_n_and_alt_l_ask_before_dropping_a_changed_set():
    # Over a changed set that is not saved, Alt+N and Alt+L ask first: N and
    # Esc leave everything as it was (and the end keeps the set), Y goes on.
    # A set just saved or loaded, or a blank one Alt+N made, is no question.
    changed = [*newset(8, 8, 2), "key Right", *paint([(2, 3)]), "dump before.bin"]
    want = block(8, 8, set()) + block(8, 8, {(2, 3)})
    other = {"a.gly": block(8, 8, {(0, 0)})}
    for command in ("key Alt+n", "key Alt+l"):
        for no in ("key n", "key Esc"):
            r = session([*changed, command, "dump q.bin", no, "dump after.bin", "key Alt+x"], files=other)
            assert r.rc == 1, r.stderr
            message_shown(r.dump("q.bin"), r.dump("before.bin"))
            assert r.dump("after.bin").data == r.dump("before.bin").data, (command, no)
            assert kept_set(r.state) == want, (command, no)
    r = session([*changed, *newset(4, 4, 1, drop=True), *save("n.gly"),
                 *load("a.gly"),
                 *paint([(1, 1)]), *load("a.gly", drop=True), *save("l.gly"),
                 *newset(8, 8, 1), *newset(4, 4, 2), *save("last.gly"), "key Alt+x"], files=other)
    assert r.rc == 1, r.stderr
    assert r.file("n.gly") == block(4, 4, set())
    assert r.file("l.gly") == other["a.gly"]
    assert r.file("last.gly") == block(4, 4, set()) * 2


@case
def history_gives_way_to_the_set():
    # Two sets of 36 glyphs of 300 x 300 fit the heap, three do not: the
    # third is built all the same, from the history's oldest steps.
    lines = [*newset(300, 300, 36), *paint([(0, 0)]),
             *newset(300, 300, 36, drop=True), *paint([(1, 1)]),
             *newset(300, 300, 36, drop=True), "dump c.bin", *paint([(2, 2)]), *save("c.gly"),
             "key Alt+u", "key Alt+u", *save("b.gly"),   # back to the second set
             "key Alt+u", *save("b0.gly"),               # before its pixel
             "key Alt+u", *save("end.gly"),              # the first set is gone
             "key Alt+x"]
    r = session(lines, args=["--heap", "1048576"])
    assert r.rc == 1, r.stderr
    def glyph1(name):
        return records(r.file(name), 300, 300, 36)[0].pixels()
    assert glyph1("c.gly") == {(2, 2)}
    assert glyph1("b.gly") == {(1, 1)}
    assert glyph1("b0.gly") == set()
    assert glyph1("end.gly") == set()



def grid_matches_preview(scr, w, h, cursor, px=0, py=0):
    """Every grid cell of the view shows the preview's pixel (but those the
    pointer at cell `cursor` covers)."""
    for j in range(min(h, 32)):
        for i in range(min(w, 32)):
            if i - cursor[0] in (0, 1) and j - cursor[1] in (0, 1):
                continue
            want = scr.pixel(px + i, 90 + py + j)
            got = scr.pixel(314 + 10 * i, 44 + 10 * j)
            assert got == want, f"cell ({i}, {j}): {got}, preview {want}"


@case
def edit_room_strokes():
    # A stroke runs from pressing D (or E) to releasing it: U and R take and
    # give back whole strokes; Esc still drops the visit, Enter stores it as
    # one step of the main screen.
    lines = [*newset(16, 16, 1),
             "key Enter", "press d", "key Right", "key Right", "release d",   # (0..2, 0)
             *moves(2, 3), "key d",                                          # (4, 3)
             "press e", "key Left", "release e",                             # (4, 3) cleared
             "key u", "dump one.bin",                                        # and back
             "key u", "key u", "key r", "key Enter", *save("a.gly"),         # the row alone
             "key Enter", *moves(5, 5), "key d", "key Esc", *save("b.gly"),  # Esc: nothing stored
             "key Enter", "key c", "key u", *moves(5, 5), "key d", "key Enter", *save("c.gly"),
             "key Alt+u", *save("d.gly"),                                    # that visit undone
             "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.stderr
    row = {(0, 0), (1, 0), (2, 0)}
    scr = r.dump("one.bin")
    assert scr.glyph_at(0, 90, 16, 16) == row | {(4, 3)}
    grid_matches_preview(scr, 16, 16, (3, 3))
    assert records(r.file("a.gly"), 16, 16, 1)[0].pixels() == row
    assert r.file("b.gly") == r.file("a.gly")
    assert records(r.file("c.gly"), 16, 16, 1)[0].pixels() == row | {(5, 5)}
    assert r.file("d.gly") == r.file("a.gly")


@case
def edit_room_transforms():
    base = [(0, 0), (1, 0), (1, 2)]
    visit = lambda *keys: ["key Enter", *keys, "dump v.bin", "key Enter"]
    lines = [*newset(16, 8, 1), *paint(base), *save("0.gly"),
             *visit("key Shift+Right"), *save("right.gly"),
             *visit("key Shift+Down", "key Shift+Left", "key Shift+Up"), *save("back.gly"),
             *visit("key h"), *save("h.gly"),
             *visit("key v"), *save("v.gly"),
             *visit("key n"), *save("n.gly"),
             *visit("key Shift+Left", "key Shift+Left", "key u", "key u", "key r"), *save("edge.gly"),
             *visit("key c"), *save("c.gly"),
             "key Alt+u", *save("undo.gly"),
             "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.stderr
    px = lambda name: records(r.file(name), 16, 8, 1)[0].pixels()
    mirrored = {(15 - x, y) for x, y in base}
    flipped = {(x, 7 - y) for x, y in mirrored}
    inverted = {(x, y) for x in range(16) for y in range(8)} - flipped
    assert px("right.gly") == {(x + 1, y) for x, y in base}
    assert px("back.gly") == set(base)
    assert px("h.gly") == mirrored
    assert px("v.gly") == flipped
    assert px("n.gly") == inverted
    # Shifted out at the left edge: a pixel column is lost, undo gives it back.
    assert px("edge.gly") == {(x - 1, y) for x, y in inverted if x >= 1}
    assert px("c.gly") == set()
    assert px("undo.gly") == px("edge.gly")
    grid_matches_preview(r.dump("v.bin"), 16, 8, (0, 0))


@case
def edit_room_numbers_keep_their_places():
    # The advance goes up to 1024: from four digits back to three, what
    # follows it ("기준" and its number) stays where it was, with nothing
    # left over from the longer line.
    lines = [*newset(8, 8, 1), "key Enter", "dump at8.bin", "repeat ] 992", "dump at1000.bin", "key [",
             "dump at999.bin", "key Esc", "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.stderr
    base = [r.dump(n).area(252, 60, 308, 75) for n in ("at8.bin", "at1000.bin", "at999.bin")]
    assert base[0] == base[1] == base[2]
    assert latin_text(r.dump("at999.bin"), 212, 60, 4) == " 999"
    # A baseline of three digits ends clear of the grid: an advance of 0 has
    # its guide whole on the column left of it.
    r = session([*newset(8, 300, 1), "key Enter", "repeat [ 8", "key PgUp", "dump room.bin", "key Esc", "key Alt+x"])
    assert r.rc == 1, r.stderr
    scr = r.dump("room.bin")
    assert [scr.pixel(309, y) for y in range(40, 361)] == [1] * 321
    assert latin_text(scr, 284, 60, 3) == "263"


@case
def a_baseline_outside_the_cell_comes_into_it():
    # Glyphs standing 2 rows above their baseline, or hanging 10 below it:
    # PgUp or PgDn brings the baseline to the cell's nearest edge, and the
    # export says so; pressed again away from the cell it stays there.
    for y, key, presses, descent in ((2, "PgUp", 1, 0), (2, "PgDn", 2, 0), (-10, "PgUp", 2, 8), (-10, "PgDn", 1, 8)):
        font = "\n".join(["STARTFONT 2.1", "FONT t", "SIZE 8 75 75", f"FONTBOUNDINGBOX 8 8 0 {y}", "STARTPROPERTIES 2",
                          f"FONT_ASCENT {8 + y}", f"FONT_DESCENT {-y}", "ENDPROPERTIES", "CHARS 1", "STARTCHAR A",
                          "ENCODING 65", "SWIDTH 500 0", "DWIDTH 8 0", f"BBX 8 8 0 {y}", "BITMAP", *["81"] * 8,
                          "ENDCHAR", "ENDFONT", ""])
        r = session([*load("a.bdf"), "key Enter", "dump outside.bin", f"repeat {key} {presses}", "dump room.bin",
                     "key Enter", "key Alt+w", "type o.bdf", "key Enter", "key Alt+x"], files={"a.bdf": font.encode()})
        assert r.rc == 1, r.stderr
        out = r.file("o.bdf").decode().splitlines()
        what = (y, key)
        assert f"FONTBOUNDINGBOX 8 8 0 {-descent}" in out and f"FONT_DESCENT {descent}" in out, (what, out[:8])
        assert f"BBX 8 8 0 {-descent}" in out and out.count("81") == 8, what
        assert latin_text(r.dump("room.bin"), 284, 60, 3) == f"{8 - descent:3d}", what
        assert latin_text(r.dump("outside.bin"), 284, 60, 3) == f"{8 + y:3d}", what  # its number, not "-"


@case
def edit_room_scrolls_by_eight():
    # Shift with I, J, K, M moves the view 8 pixels, never past the glyph.
    lines = [*newset(48, 44, 1), "key Enter", "key Shift+k", "key Shift+k", "key Shift+k",
             "key Shift+m", "key d", "key Shift+j", "key m", "key d", "dump v.bin", "key Enter",
             *save("a.gly"), "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.stderr
    # px 16 (48 - 32), py 8: the first pixel; then px 8, py 9.
    assert records(r.file("a.gly"), 48, 44, 1)[0].pixels() == {(16, 8), (8, 9)}
    grid_matches_preview(r.dump("v.bin"), 48, 44, (0, 0), px=8, py=9)



@case
def undo_keeps_a_thousand_steps():
    # A new set, a stored glyph and 1000 inserts are 1002 steps: the last
    # 1000 undo, back to the stored glyph, and no further.
    lines = [*newset(8, 8, 1), *paint([(3, 3)]), *save("a.gly"),
             *["key Alt+i"] * 1000, *["key Alt+u"] * 1000, *save("b.gly"),
             "key Alt+u", *save("c.gly"), "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.stderr
    assert [rec.pixels() for rec in records(r.file("b.gly"), 8, 8, 1)] == [{(3, 3)}]
    assert [rec.pixels() for rec in records(r.file("c.gly"), 8, 8, 1)] == [{(3, 3)}]



def unicode_bdf(glyphs):
    """A BDF font of 8 x 8 Unicode glyphs: code -> the byte of every row."""
    lines = ["STARTFONT 2.1", "FONT test", "SIZE 8 75 75", "FONTBOUNDINGBOX 8 8 0 0",
             "STARTPROPERTIES 2", 'CHARSET_REGISTRY "ISO10646"', 'CHARSET_ENCODING "1"',
             "ENDPROPERTIES", f"CHARS {len(glyphs)}"]
    for code, row in glyphs.items():
        lines += [f"STARTCHAR U{code:04X}", f"ENCODING {code}", "SWIDTH 500 0", "DWIDTH 8 0",
                  "BBX 8 8 0 0", "BITMAP", *[f"{row:02X}"] * 8, "ENDCHAR"]
    return ("\n".join(lines + ["ENDFONT", ""])).encode()


@case
def go_to_a_number_past_the_end():
    # A number past the set, however many digits, is the last glyph: it does
    # not wrap at 16 bits as the size dialog's answers do.
    glyphs = [*paint([(0, 0)]), "key Right", *paint([(1, 0)]), "key Right", *paint([(2, 0)]), "key Home"]
    lines = [*newset(8, 8, 3), *glyphs, "key Alt+g", "type 65537", "key Enter", "key Alt+e", *save("a.gly"),
             "key Alt+g", "type 99999", "key Enter", "key Alt+e", *save("b.gly"),
             "key Alt+g", "type 1", "key Enter", "key Alt+e", *save("c.gly"), "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.stderr
    assert [rec.pixels() for rec in records(r.file("a.gly"), 8, 8, 2)] == [{(0, 0)}, {(1, 0)}]
    assert [rec.pixels() for rec in records(r.file("b.gly"), 8, 8, 1)] == [{(0, 0)}]
    assert [rec.pixels() for rec in records(r.file("c.gly"), 8, 8, 1)] == [{(0, 0)}]


@case
def go_to_a_code():
    # A set with codes: Alt+G asks for a code, as the status panel shows it
    # or in decimal; one that no glyph has is said so.
    font = unicode_bdf({65: 0x80, 0x4E00: 0x40, 66: 0x20})
    # (Saved, the codes are lost, which a message says first: Space goes on.)
    lines = [*load("a.bdf"), "key Alt+g", "type U+4E00", "key Enter", "key Alt+e", *save("b.gly", BDF_LOSSES),
             "key Alt+g", "type 66", "key Enter", "key Alt+e", *save("c.gly", BDF_LOSSES),
             "dump before.bin", "key Alt+g", "type 0x9999", "key Enter", "dump none.bin", "key Esc",
             "key Alt+x"]
    r = session(lines, files={"a.bdf": font})
    assert r.rc == 1, r.stderr
    column = lambda x: {(x, y) for y in range(8)}
    assert [rec.pixels() for rec in records(r.file("b.gly"), 8, 8, 2)] == [column(0), column(2)]
    assert [rec.pixels() for rec in records(r.file("c.gly"), 8, 8, 1)] == [column(0)]
    message_shown(r.dump("none.bin"), r.dump("before.bin"))


@case
def undo_of_a_font_load_gives_back_the_charset():
    # A set of codes loaded over one without: undo takes the codes' charset
    # away with the set (the status panel's code line goes blank), redo
    # brings both back.
    bdf = unicode_bdf({65: 0x80})
    lines = [*newset(8, 8, 3), "dump before.bin", *load("a.bdf"), "dump loaded.bin",
             "key Alt+u", "dump undone.bin", *save("u.gly"), "key Alt+r", "dump redone.bin",
             "key Alt+x"]
    r = session(lines, files={"a.bdf": bdf})
    assert r.rc == 1, r.stderr
    line = (10, 122, 260, 138)
    loaded, undone = r.dump("loaded.bin").area(*line), r.dump("undone.bin").area(*line)
    assert loaded != undone, "the code line stayed"
    assert undone == r.dump("before.bin").area(*line)
    assert r.dump("redone.bin").area(*line) == loaded
    assert len(records(r.file("u.gly"), 8, 8, 3)) == 3



@case
def recovery_keeps_codes():
    # A set with codes comes back with them: Alt+G finds a glyph by its code.
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    font = unicode_bdf({65: 0x80, 0x4E00: 0x40, 66: 0x20})
    first = session([*load("a.bdf"), "key Alt+e", "key Alt+x"], state=state, files={"a.bdf": font})
    assert first.rc == 1
    kept_set(state)  # and its side file
    again = session(["key y", "key Alt+g", "type 66", "key Enter", "key Alt+e", *save("b.gly", BDF_LOSSES),
                     "key Alt+x"], state=state)
    assert again.rc == 1
    column = lambda x: {(x, y) for y in range(8)}
    assert [rec.pixels() for rec in records(again.file("b.gly"), 8, 8, 1)] == [column(1)]
    assert kept_sets(state) == [], "saved: nothing kept"


@case
def a_set_loaded_in_part_warns_before_it_goes_over_its_file():
    # A file past 32767 glyphs loads in part; written back over that same
    # file, the glyphs that stayed out would go from it: Alt+S and Alt+W say
    # how many first ("5 글자가 빠집니다."), Esc keeps the file as it was, any
    # other key goes on. Once the file is the set, nothing more is said; nor
    # for another name. A run cut off keeps the count for the next start.
    big = block(8, 8, {(0, 0)}) * (32767 + 5)
    hexes = "".join(f"{c:04X}:{'00' * 16}\n" for c in range(32767 + 5)).encode()
    lines = [*load("big.gly"), "key Space", *paint([(1, 1)]), "dump before.bin", "key Alt+s", "type big.gly",
             "key Enter", "dump warned.bin", "key Esc", *save("other.gly"), *save("big.gly"), "dump ask.bin",
             "key Space", *save("big.gly"), "dump quiet.bin",
             *load("all.hex"), "key Enter", "key Space", "key Alt+w", "type all.hex", "key Enter", "dump hexwarn.bin",
             "key Esc", "key Alt+w", "type part.hex", "key Enter", "key Alt+x"]
    r = session(lines, files={"big.gly": big, "all.hex": hexes})
    assert r.rc == 1, r.stderr
    for name in ("warned.bin", "ask.bin", "hexwarn.bin"):
        message_shown(r.dump(name), r.dump("before.bin"))
    assert r.dump("quiet.bin").area(*DIALOG_AREA) == r.dump("before.bin").area(*DIALOG_AREA), "said again"
    assert r.file("all.hex") == hexes, "Esc wrote it"
    assert len(r.file("part.hex").splitlines()) == 32767
    assert len(records(r.file("other.gly"), 8, 8, 32767)) == 32767
    assert len(records(r.file("big.gly"), 8, 8, 32767)) == 32767, "the save went on"
    # Cut off, then taken back: still a part of its file.
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    cut = session([*load("big.gly"), "key Space", *paint([(1, 1)])], files={"big.gly": big}, state=state,
                  args=["--timeout", "1"])
    assert cut.rc == 124, cut.stderr
    back = session(["key y", "dump before.bin", "key Alt+s", "type big.gly", "key Enter", "dump warned.bin", "key Esc",
                    "key Alt+x"], folder=cut.folder, state=state)
    message_shown(back.dump("warned.bin"), back.dump("before.bin"))
    assert back.file("big.gly") == big


@case
def recovery_the_heap_cannot_take_whole_stays_kept():
    # A kept font whose pixels fit a smaller heap but whose codes and glyph
    # names do not: it is said, and both files stay for another start, not
    # taken back as pixels alone (which this run would then keep over them).
    glyphs = [f"STARTCHAR {'x' * 90}{k}\nENCODING {0x4E00 + k}\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n" + "81\n" * 8 +
              "ENDCHAR" for k in range(1500)]
    font = "\n".join(["STARTFONT 2.1", "FONT test", "SIZE 8 75 75", "FONTBOUNDINGBOX 8 8 0 0", "CHARS 1500",
                      *glyphs, "ENDFONT", ""]).encode()
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    first = session([*load("a.bdf"), "key Alt+i", "key Alt+x"], state=state, files={"a.bdf": font})
    assert first.rc == 1, first.stderr
    folder = os.path.join(state, "glyphed")
    files = lambda: {n: open(os.path.join(folder, n), "rb").read() for n in os.listdir(folder)}
    kept = files()
    assert len(kept) == 2, sorted(kept)
    # (pixels alone take about 200 KB of heap here, with their names about 400 KB)
    r = session(["dump q.bin", "key y", "dump msg.bin", "key Space", "dump after.bin", "key Alt+x"], state=state,
                args=["--heap", "300000"])
    assert r.rc == 1, r.stderr
    message_shown(r.dump("msg.bin"), r.dump("q.bin"))
    assert files() == kept
    again = session(["key y", "key Alt+w", "type b.bdf", "key Enter", "key Alt+x"], state=state)
    assert again.rc == 1, again.stderr
    text = again.file("b.bdf").decode()
    assert text.count("STARTCHAR " + "x" * 90) == 1500 and f"ENCODING {0x4E00 + 1499}" in text


@case
def panel_without_a_set_after_undo():
    # Undone back to no set, the status panel is the start screen's.
    r = session(["dump start.bin", *newset(16, 16, 3), "key Alt+u", "dump undone.bin", "key Alt+x"])
    assert r.rc == 1, r.stderr
    same_area(r.dump("start.bin"), r.dump("undone.bin"), (0, 0, 269, 399), "panel")


def jamo_page_turns():
    """A piece of a blank jamo set used by two pages of syllables (the
    vowel ㅏ of set 3, 459 syllables) and the key Down enough to turn."""
    return [*newset(16, 16, 382), "key Alt+g", *answer(str(190 + 3 * 21 + 1)), "key Alt+j"], ["key Down"] * 14


@case
def key_lines_are_whole():
    # The edit room lists every key beyond the arrows, I J K M and their
    # Shift forms too; Alt+J's line is drawn whole in the screen's last
    # rows, on its first page and after a page turn.
    start, turn = jamo_page_turns()
    r = session(["dump main.bin", *newset(16, 16, 1), "key Enter", "dump room.bin", "key Esc",
                 *start, "dump jamo.bin", *turn, "dump turned.bin", "key Esc", "key Alt+x"])
    assert r.rc == 1, r.stderr
    room = r.dump("room.bin")
    lines = "|".join(latin_text(room, 5, y, 79) for y in range(0, 25))  # the strip above the grid
    for key in ("D/E", "U/R", "H/V", " N ", " C ", "Shift+", " I/J/K/M ", "Shift+I/J/K/M"):
        assert key in lines, (key, lines)
    # "ENTER 편집실로" as the main screen's label shows it (dark on white)
    label = [[1 - v for v in row] for row in r.dump("main.bin").area(10, 260, 10 + 14 * 8 - 1, 275)]
    for d in ("jamo.bin", "turned.bin"):
        scr = r.dump(d)
        x, y = next((x, y) for y in range(360, 385) for x in range(10, 640 - 48, 8)
                    if latin_text(scr, x, y, 6) == "ENTER ")
        assert scr.area(x, y, x + 14 * 8 - 1, y + 15) == label, d


def tall_hangul_bdf(text, width, height):
    """A BDF font of the text's syllables, each a frame of width x height
    pixels, in Unicode."""
    codes = sorted({ord(c) for c in text if c != " "})
    rowbytes = (width + 7) // 8
    full = ((1 << width) - 1) << (8 * rowbytes - width)
    edge = (1 << (8 * rowbytes - 1)) | (1 << (8 * rowbytes - width))
    lines = ["STARTFONT 2.1", "FONT test", f"SIZE {height} 75 75", f"FONTBOUNDINGBOX {width} {height} 0 0",
             "STARTPROPERTIES 2", 'CHARSET_REGISTRY "ISO10646"', 'CHARSET_ENCODING "1"',
             "ENDPROPERTIES", f"CHARS {len(codes)}"]
    for code in codes:
        rows = [full] + [edge] * (height - 2) + [full]
        lines += [f"STARTCHAR U{code:04X}", f"ENCODING {code}", "SWIDTH 1000 0", f"DWIDTH {width} 0",
                  f"BBX {width} {height} 0 0", "BITMAP", *[f"{v:0{2 * rowbytes}X}" for v in rows], "ENDCHAR"]
    return ("\n".join(lines + ["ENDFONT", ""])).encode()


@case
def preview_uses_the_room_below():
    # Glyphs 18 rows high, as many Korean bitmap fonts have: the 4x lines
    # (72 rows each) go on as long as they fit above the help line, so
    # three of them, where the tiles of 16 rows would round each up to 128.
    sample = "집뺨핥먹쿵쐈볶괜월 끓넷찮쫓삶엷닭좋래 퓨넋받높빚앉같뛰곬 읊엌틔값얘폐뇌교궤"
    r = session([*load("t.bdf"), "key Alt+p", "key Enter", "dump p.bin", "key Space", "key Alt+x"],
                files={"t.bdf": tall_hangul_bdf(sample, 16, 18)})
    assert r.rc == 1, r.stderr
    scr = r.dump("p.bin")
    # 1x from 28, 2x from 54 (two lines), 4x from 134: lines at 134, 206 and
    # 278, the frames of syllables 19 on in the third, the first at x 0
    assert scr.pixel(0, 278) and scr.pixel(63, 278) and scr.pixel(0, 349), "no third 4x line"
    assert not any(scr.pixel(x, y) for y in range(350, 382) for x in range(640)), "drawn below the lines"


@case
def preview_stops_a_glyph_at_the_screen_edge():
    # A glyph whose cell (16) is wider than its advance (10), ink in the cell's
    # last column: the last glyph of each line reaches past the edge, and what
    # would be drawn there is cut, never wrapped into the next bytes of the
    # card (rows 4 further down, at the left).
    rows = "\n".join(["0001"] * 16)
    font = ("STARTFONT 2.1\nFONT edge\nSIZE 16 75 75\nFONTBOUNDINGBOX 16 16 0 0\nSTARTPROPERTIES 2\n"
            'CHARSET_REGISTRY "ISO10646"\nCHARSET_ENCODING "1"\nENDPROPERTIES\nCHARS 1\n'
            f"STARTCHAR a\nENCODING 97\nSWIDTH 600 0\nDWIDTH 10 0\nBBX 16 16 0 0\nBITMAP\n{rows}\n"
            "ENDCHAR\nENDFONT\n").encode()
    r = session([*load("e.bdf"), "key Alt+p", "key Ctrl+y", "type " + "a" * 76, "key Enter", "dump p.bin",
                 "key Space", "key Alt+x"], files={"e.bdf": font})
    assert r.rc == 1, r.stderr
    scr = r.dump("p.bin")
    # 1x from 28 (one line), 2x from 52 (two), 4x from 124 (four), each band 8
    # rows under the last line it shows, though the text goes on; 64 glyphs a
    # line at 1x, 32 at 2x, 16 at 4x, each glyph's ink m pixels wide at 15 m.
    for top, m, lines in ((28, 1, 1), (52, 2, 2), (124, 4, 4)):
        ink = {x for k in range(64 // m) for x in range(10 * m * k + 15 * m, 10 * m * k + 16 * m) if x < 640}
        for y in range(top, top + 16 * m * lines):
            got = {x for x in range(640) if scr.pixel(x, y)}
            assert got == ink, f"{m}x, row {y}: {sorted(got ^ ink)}"


@case
def save_to_another_format_is_for_export():
    # Alt+S writes glyph-set files only: a name that asks for a format of
    # other programs writes nothing and names Alt+W, which makes them.
    names = ["a.bdf", "b.psf", "c.hex", "d.png", "e.psf.gz", "HANKOP.FNT"]
    lines = [*newset(8, 8, 2), "dump before.bin"]
    for k, name in enumerate(names):
        lines += [*save(name), f"dump msg{k}.bin", "key Space", f"dump after{k}.bin"]
    r = session([*lines, *save("f.gly"), "key Alt+x"])
    assert r.rc == 1, r.stderr
    before = r.dump("before.bin")
    for k, name in enumerate(names):
        msg = r.dump(f"msg{k}.bin")
        message_shown(msg, before)
        assert "ALT_W" in latin_text(msg, 115, 115, 46), name
        assert r.dump(f"after{k}.bin").data == before.data, name
    assert sorted(f for f in os.listdir(r.folder) if not f.endswith(".bin")) == ["f.gly", "script.txt"]


@case
def save_message_comes_after_the_prompt():
    # The codes a glyph-set file cannot hold are said once the prompt is
    # gone: its input line is the main screen again under the message.
    r = session([*load("a.bdf"), "dump before.bin", *save("b.gly"), "dump msg.bin", "key Space",
                 *["key Space"] * (BDF_LOSSES - 1), "key Alt+x"], files={"a.bdf": unicode_bdf({65: 0x80, 66: 0x40})})
    assert r.rc == 1, r.stderr
    before, msg = r.dump("before.bin"), r.dump("msg.bin")
    message_shown(msg, before)
    same_area(before, msg, (100, 151, 500, 200), "the prompt's input half")
    records(r.file("b.gly"), 8, 8, 2)


@case
def go_to_answers_that_find_nothing_are_said():
    # A set of a coded font whose coded glyphs are all erased is reached by
    # number again; answers that are no number say so.
    erase_coded = ["key Alt+i", "key Alt+i", "key End", "key Alt+e"]  # two blanks, the coded one out
    lines = [*load("a.bdf"), *erase_coded, "key End", *paint([(3, 3)]), "key Home",
             "key Alt+g", *answer("2"), "key Alt+e", *save("b.gly", 1), "dump before.bin"]  # the font's details
    for k, text in enumerate(["0", "-5", "abc", "2x"]):
        lines += ["key Alt+g", *answer(text), f"dump msg{k}.bin", "key Space"]
    r = session([*lines, "key Alt+x"], files={"a.bdf": unicode_bdf({65: 0x80})})
    assert r.rc == 1, r.stderr
    assert [rec.pixels() for rec in records(r.file("b.gly"), 8, 8, 1)] == [set()], "glyph 2 went"
    before = r.dump("before.bin")
    texts = [message_shown(r.dump(f"msg{k}.bin"), before) for k in range(4)]
    assert all(t == texts[0] for t in texts)


def room_opens(lines, heap):
    """Whether Enter opened the edit room, at each of the dumps after the
    lines (a room shows its grid's corner, no message window)."""
    r = session([*lines, "key Enter", "dump a.bin", "key Space", "key Esc", "key Enter", "dump b.bin",
                 "key Esc", "key Alt+x"], args=["--heap", str(heap)])
    assert r.rc == 1, r.stderr
    shown = lambda s: s.pixel(310, 40) == 1 and s.pixel(105, 105) == 0
    return shown(r.dump("a.bin")), shown(r.dump("b.bin"))


@case
def edit_room_opens_at_the_first_enter():
    # Near a full heap the room opens at once when it can open at all (its
    # memory was taken piece by piece, so what a first try gave up opened it
    # at the second). The smallest heap where a second try opens, by halving:
    lines = newset(32, 32, 100)
    low, high = 64 * 1024, 160 * 1024
    assert room_opens(lines, high)[1] and not room_opens(lines, low)[1]
    while high - low > 16:
        mid = (low + high) // 2 // 16 * 16
        if room_opens(lines, mid)[1]:
            high = mid
        else:
            low = mid
    for heap in range(high, high + 512, 16):
        first, second = room_opens(lines, heap)
        assert first == second, f"heap {heap}: first Enter {first}, second {second}"


def strokes(n):
    """n strokes of D along row 0 from the pointer's cell, then n presses of U."""
    return [k for i in range(n) for k in ("key d", "key Right")] + ["key u"] * n


@case
def edit_room_undo_when_memory_is_tight():
    # Strokes of 300 x 300 glyphs with little heap left: the main screen's
    # history (glyphs 2 to 9 painted) gives way to them first, so U undoes
    # all eight; with no such history, U that finds nothing more says so.
    edits = ["key Right"] + [k for i in range(8) for k in (*paint([(i, 0)]), "key Right")]
    lines = [*newset(300, 300, 70), *edits, "key Home", "key Enter", *strokes(8), "dump undone.bin",
             "key Enter", *save("a.gly"), "key Alt+x"]
    r = session(lines, args=["--heap", "1048576"])
    assert r.rc == 1, r.stderr
    undone = r.dump("undone.bin")
    assert not any(undone.pixel(x, 90) for x in range(300)), "a stroke stayed"
    assert records(r.file("a.gly"), 300, 300, 70)[0].pixels() == set()

    presses = [k for i in range(8) for k in ("key u", f"dump u{i}.bin")]
    r = session([*newset(300, 300, 78), "key Enter", *strokes(8)[:16], "dump none.bin", *presses,
                 "key Space", "key Esc", "key Esc", "key Alt+x"], args=["--heap", "1048576"])
    assert r.rc == 1, r.stderr
    none = r.dump("none.bin")
    said = [i for i in range(8) if r.dump(f"u{i}.bin").area(*DIALOG_AREA) != none.area(*DIALOG_AREA)]
    assert said, "U found nothing more to undo without a word"
    message_shown(r.dump(f"u{said[0]}.bin"), none)


def main(cases=None):
    """Runs the cases (these of e2e.py by default) as the command line asks."""
    global GLYPHED
    cases = CASES if cases is None else cases
    ap = argparse.ArgumentParser()
    ap.add_argument("--glyphed", required=True)
    ap.add_argument("--list", action="store_true")
    ap.add_argument("case", nargs="?")
    a = ap.parse_args()
    GLYPHED = os.path.abspath(a.glyphed)
    if a.list:
        print("\n".join(cases))
        return 0
    names = [a.case] if a.case else list(cases)
    failed = skipped = 0
    for name in names:
        try:
            cases[name]()
            print(f"ok   {name}")
        except Skip as e:
            skipped += 1
            print(f"skip {name}: {e}")
        except AssertionError as e:
            failed += 1
            import traceback
            where = traceback.extract_tb(e.__traceback__)[-1]
            print(f"FAIL {name}: {e} (line {where.lineno}: {where.line})")
    return 1 if failed else 77 if skipped == len(names) else 0


if __name__ == "__main__":
    sys.exit(main())
