#!/usr/bin/env python3
"""End-to-end sessions with the mouse, through the headless player's mouse
lines: a stroke by mouse saves what the same stroke by keys saves, undo
takes a stroke back whole, clicks select and open glyphs and run commands,
the wheel turns pages, the zoom and the preview move the view.

    mouse.py --glyphed PATH CASE     run one case (ctest runs each by name)
    mouse.py --glyphed PATH --list   the case names
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from e2e import THUMB, newset, paint, records, save, session  # noqa: E402

CASES = {}


def case(fn):
    CASES[fn.__name__] = fn
    return fn


def cell(i, j, zoom=10):
    """The middle of grid cell (i, j) of the edit room."""
    return 310 + zoom * i + zoom // 2, 40 + zoom * j + zoom // 2


def move(x, y):
    return f"move {x} {y}"


def drag(cells, button="", zoom=10):
    """A press on the first cell, moves through the others, a release."""
    b = f" {button}" if button else ""
    lines = [move(*cell(*cells[0], zoom)), f"press button{b}"]
    lines += [move(*cell(*c, zoom)) for c in cells[1:]]
    return lines + [f"release button{b}"]


def thumb(k, w, h):
    """The middle of glyph k's thumbnail (1-based) on its page."""
    cols, rows = e2e.grid(w, h)
    c = (k - 1) % (cols * rows)
    return THUMB[0] + (w + 10) * (c % cols) + w // 2, THUMB[1] + (h + 10) * (c // cols) + h // 2


def line_pixels(a, b):
    """The pixels a held button paints from cell a to cell b."""
    (x, y), (gx, gy) = a, b
    dx, dy = abs(gx - x), abs(gy - y)
    sx, sy = (1 if gx > x else -1), (1 if gy > y else -1)
    err, out = dx - dy, [(x, y)]
    while (x, y) != (gx, gy):
        e2 = 2 * err
        if e2 > -dy:
            err, x = err - dy, x + sx
        if e2 < dx:
            err, y = err + dx, y + sy
        out.append((x, y))
    return out


@case
def stroke_by_mouse_saves_the_keys_bytes():
    # Glyph 1 by keys, glyph 2 by the mouse: a drag whose moves skip cells
    # (the line between them is painted), then the right button clears.
    path = [(1, 1), (6, 1), (6, 9), (2, 13)]
    pixels = []
    for a, b in zip(path, path[1:]):
        pixels += line_pixels(a, b)
    cleared = line_pixels((6, 1), (6, 4))
    want = set(pixels) - set(cleared)
    # The keys: D on every pixel, then E on the cleared ones.
    keys, ax, ay = ["key Enter"], 0, 0
    for (x, y), key in [*((p, "key d") for p in sorted(set(pixels))), *((p, "key e") for p in cleared)]:
        keys += [*e2e.moves(x - ax, y - ay), key]
        ax, ay = x, y
    keys.append("key Enter")
    r = session([*newset(16, 16, 2), *keys, "key Right", "key Enter",
                 *drag(path), *drag([(6, 1), (6, 4)], "right"), "key Enter",
                 *save("m.gly"), "key Alt+x"])
    assert r.rc == 1, (r.rc, r.stderr)
    a, b = records(r.file("m.gly"), 16, 16, 2)
    assert a.pixels() == want, sorted(a.pixels())
    assert b.data == a.data, f"mouse {sorted(b.pixels())} != keys {sorted(a.pixels())}"


@case
def undo_takes_a_mouse_stroke_back_whole():
    # Two strokes: U takes the second back in one step, R puts it again,
    # and a click is a stroke of its own.
    first, second = [(0, 0), (5, 0)], [(2, 3), (2, 8), (7, 8)]
    lines = [*newset(16, 16, 3), "key Enter", *drag(first), *drag(second), "key u", "key Enter",
             "key Right", "key Enter", *drag(first), *drag(second), "key u", "key r", "key Enter",
             "key Right", "key Enter", move(*cell(3, 3)), "click", move(*cell(4, 4)), "click", "key u",
             "key Enter", *save("u.gly"), "key Alt+x"]
    r = session(lines)
    a, b, c = (rec.pixels() for rec in records(r.file("u.gly"), 16, 16, 3))
    one = set(line_pixels(*first))
    two = {p for s, e in zip(second, second[1:]) for p in line_pixels(s, e)}
    assert a == one, sorted(a)
    assert b == one | two, sorted(b)
    assert c == {(3, 3)}, sorted(c)


@case
def clicks_select_and_a_double_click_opens():
    # 8 x 8 glyphs, 300 a set: a click on glyph 45 selects it, a double
    # click on glyph 130 (page 0 holds 225) opens the edit room on it; a
    # click past the set's end on the last page changes nothing, and the
    # mouse resting over the grid does not move the room's cursor.
    w = h = 8
    lines = [*newset(w, h, 300), move(*thumb(45, w, h)), "click", "key Enter", "key d", "key Enter",
             move(*thumb(130, w, h)), "click", "click", "key Right", "key d", "key Enter",
             "key End", move(*thumb(300 + 10, w, h)), "click", "key Enter", "key Down", "key d", "key Enter",
             *save("c.gly"), "key Alt+x"]
    r = session(lines)
    recs = records(r.file("c.gly"), w, h, 300)
    inked = {k + 1: rec.pixels() for k, rec in enumerate(recs) if rec.pixels()}
    assert inked == {45: {(0, 0)}, 130: {(1, 0)}, 300: {(0, 1)}}, inked


@case
def wheel_pages_and_labels_run_commands():
    # 16 x 16: 121 glyphs a page. The wheel turns a page a notch, kept
    # inside the set; a click on a label runs its command (Alt+N's dialog,
    # Alt+S's).
    lines = [move(20, 345), "click", *e2e.answer("16"), *e2e.answer("16"), *e2e.answer("300"),
             "wheel 1", "key Enter", "key d", "key Enter",
             "wheel 5", "key Enter", "key Right", "key d", "key Enter",
             "wheel -1", "key Enter", "key Down", "key d", "key Enter",
             move(30, 145), "click", "type w.gly", "key Enter", "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, (r.rc, r.stderr)
    recs = records(r.file("w.gly"), 16, 16, 300)
    inked = {k + 1: rec.pixels() for k, rec in enumerate(recs) if rec.pixels()}
    assert inked == {122: {(0, 0)}, 300: {(1, 0)}, 179: {(0, 1)}}, inked


@case
def zoom_fills_the_grid_and_the_preview_moves_the_view():
    # 16 x 16 at 20: 16 cells of 20 pixels; a click on cell (15, 15) is
    # pixel (15, 15). 64 x 64 at 5 (two steps down, Ctrl+wheel for the
    # second): the whole glyph; then back at 10 a click on the preview's
    # pixel (40, 30) brings it to the middle of the view.
    lines = [*newset(16, 16, 1), "key Enter", "key =", "dump z20.bin", move(*cell(15, 15, 20)), "click",
             "key Enter", "key Alt+n", "key y", *newset(64, 64, 1)[1:], "key Enter", "key -", "press Ctrl", "wheel 1", "release Ctrl",
             "dump z5.bin", move(*cell(63, 63, 5)), "click", move(*cell(0, 0, 5)), "click",
             "key =", move(40, 90 + 30), "click", move(*cell(16, 16)), "click", "key Enter",
             *save("z.gly"), "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, (r.rc, r.stderr)
    (rec,) = records(r.file("z.gly"), 64, 64, 1)
    assert rec.pixels() == {(63, 63), (0, 0), (40, 30)}, sorted(rec.pixels())
    for name, zoom, cells in (("z20.bin", 20, 16), ("z5.bin", 5, 64)):
        scr = r.dump(name)
        for i in range(cells + 1):
            x = 310 + zoom * i
            assert all(scr.pixel(x, y) for y in range(40, 40 + zoom * cells)), (name, x)
        assert scr.pixel(310 + zoom * cells + 1, 45) == 0, name


@case
def pointer_outline_and_no_traces():
    # Over the grid the pointer is its cell's outline, inverse of what is
    # under it; moved away, the grid is as it was without a mouse.
    lines = [*newset(16, 16, 1), "key Enter", *drag([(3, 3)]), move(*cell(4, 3)), move(100, 300),
             "dump plain.bin", move(*cell(3, 3)), "dump on.bin", move(*cell(4, 3)), "dump off.bin",
             move(100, 300), "dump away.bin", "key Esc", "key Alt+x"]
    r = session(lines)
    plain, on, off, away = (r.dump(n) for n in ("plain.bin", "on.bin", "off.bin", "away.bin"))
    inked = (341, 71, 348, 78)  # the square of cell (3, 3)
    assert all(all(row) for row in off.area(*inked)), "cell (3, 3) is inked"
    ring = [on.pixel(x, 72) for x in range(342, 348)]
    assert ring == [0] * 6, f"the outline on an inked cell is dark: {ring}"
    ring = [off.pixel(x, 72) for x in range(352, 358)]
    assert ring == [1] * 6, f"the outline on a blank cell is light: {ring}"
    assert away.data == plain.data, "the pointer left a trace"


if __name__ == "__main__":
    sys.exit(e2e.main(CASES))
