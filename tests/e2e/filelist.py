#!/usr/bin/env python3
"""The file list under the prompts of Alt+L, Alt+S and Alt+W, through the
headless player: sorted, moved through with the arrows and PgUp/PgDn, a
folder entered and left, an entry clicked, a name longer than the field
taken whole and said.

    filelist.py --glyphed PATH CASE     run one case (ctest runs each by name)
    filelist.py --glyphed PATH --list   the case names
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from e2e import block, latin_text, records, save, session  # noqa: E402

CASES = {}
ROWS, TOP = 9, 222  # the list's rows and the first one's y


def case(fn):
    CASES[fn.__name__] = fn
    return fn


def glyph(k):
    """An 8 x 8 glyph-set file of one glyph that tells k by its pixels."""
    return block(8, 8, {(i % 8, i // 8) for i in range(64) if k >> (i % 10) & 1 and i < 10 + k % 50})


def rows_shown(scr):
    """The names in the list's rows, as drawn (light on black; the chosen
    row is dark on light and reads as blanks)."""
    return [latin_text(scr, 110, TOP + 16 * k, 38).rstrip(" ?") for k in range(ROWS)]


def order(names):
    """Folders first, ".." first of them; Latin letters in either case alike."""
    return sorted(names, key=lambda n: (n != "..", n.lower(), n))


def folder_of_300():
    names = [f"{c}{k:03d}.gly" for k, c in zip(range(300), "abAB" * 75)]
    random.Random(3).shuffle(names)
    files = {n: glyph(k) for k, n in enumerate(names)}
    files.update({"sub": None, "Zeta": None, "sub/inner.gly": glyph(777), "notes.txt": b"hello\n"})
    return files


@case
def three_hundred_sorted_and_opened_by_the_arrows():
    files = folder_of_300()
    listed = [n for n in files if "/" not in n and files[n] is not None]
    entries = ["..", *order(["sub", "Zeta"]), *order([*listed, "script.txt"])]
    # Down 3 times from no choice: the third entry; PgDn 4 times: 36 more.
    lines = ["key Alt+l", "dump first.bin", *["key PgDn"] * 4, "dump paged.bin",
             *["key Down"] * 3, "key Enter", *save("out.gly"), "key Alt+x"]
    r = session(lines, files=files)
    assert r.rc == 1, (r.rc, r.stderr)
    first = rows_shown(r.dump("first.bin"))
    assert first == entries[:ROWS], first
    # PgDn from none chose row 9, then 9 more each time: entry 8 + 27 = 35, the last row shown.
    paged = rows_shown(r.dump("paged.bin"))
    assert paged[:-1] == entries[35 - ROWS + 1:35], paged
    chosen = entries[35 + 3]
    assert r.file("out.gly") == files[chosen], f"loaded another file than {chosen}"


@case
def a_folder_entered_and_left():
    files = folder_of_300()
    lines = ["key Alt+l", "key Down", "key Down", "key Enter", "dump sub.bin",  # .. then sub
             "key Down", "key Enter", "dump back.bin",                          # .. leaves it
             "key Down", "key Down", "key Enter", "key Down", "key Down", "key Enter",  # sub, inner.gly
             *save("inner.gly"), "key Alt+x"]
    r = session(lines, files=files)
    assert r.rc == 1, (r.rc, r.stderr)
    assert rows_shown(r.dump("sub.bin"))[:2] == ["..", "inner.gly"], rows_shown(r.dump("sub.bin"))
    header = latin_text(r.dump("sub.bin"), 110 + 7 * 8, 205, 4)
    assert header == "sub/", header
    assert rows_shown(r.dump("back.bin"))[:3] == ["..", "sub", "Zeta"], rows_shown(r.dump("back.bin"))
    # Saved by the name typed: into the current folder, not sub.
    assert r.file("inner.gly") == files["sub/inner.gly"]


@case
def a_click_chooses_and_a_long_name_is_taken_whole():
    long = "a-name-longer-than-the-thirty-cells.gly"
    files = {"one.gly": glyph(1), "two.gly": glyph(2), long: glyph(3)}
    entries = ["..", *order([*files, "script.txt"])]
    lines = ["key Alt+l", "move 200 " + str(TOP + 16 * entries.index("two.gly") + 8), "click",
             *save("clicked.gly"),
             "key Alt+l", *["key Down"] * (entries.index(long) + 1), "dump long.bin", "key Enter",
             *save("long.gly"), "key Alt+x"]
    r = session(lines, files=files)
    assert r.rc == 1, (r.rc, r.stderr)
    assert r.file("clicked.gly") == files["two.gly"]
    assert r.file("long.gly") == files[long]
    scr = r.dump("long.bin")
    assert latin_text(scr, 120, 160, 30) == long[:30], latin_text(scr, 120, 160, 30)
    assert any(any(row) for row in scr.area(110, 381, 490, 396)), "the cut name is not said"


@case
def save_and_export_list_too():
    # Alt+S and Alt+W show the list as well; a name from it is saved over.
    files = {"old.gly": glyph(5), "x.bdf": b"STARTFONT 2.1\n"}
    lines = [*e2e.newset(8, 8, 1), "key Alt+s", "dump s.bin", "key Down", "key Down", "key Enter",
             "key Alt+w", "dump w.bin", "key Esc", "key Alt+x"]
    r = session(lines, files=files)
    assert r.rc == 1, (r.rc, r.stderr)
    for name in ("s.bin", "w.bin"):
        shown = [n for n in rows_shown(r.dump(name)) if n != "s.bin"]  # the first dump is in the folder
        assert shown[:4] == ["..", "old.gly", "script.txt", "x.bdf"], (name, shown)
    assert records(r.file("old.gly"), 8, 8, 1)[0].pixels() == set()
    # The glyph-set file is marked as one, the BDF as BDF.
    scr = r.dump("w.bin")
    assert latin_text(scr, 424, TOP + 16, 8).strip() == "glyphset", latin_text(scr, 424, TOP + 16, 8)


if __name__ == "__main__":
    sys.exit(e2e.main(CASES))
