#!/usr/bin/env python3
"""The editor with fonts of other programs, end to end through the headless
player: Alt+L by content, Alt+W by the name's extension, checked with the
peers' own tools (bdftopcf, pcf2bdf, kbd's psfxtable).

    editor.py --glyphed PATH CASE     run one case
    editor.py --glyphed PATH --list   the case names
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e  # noqa: E402
from e2e import Skip, answer, load, message_shown, newset, paint, records, save, session  # noqa: E402

CASES = {}
GULIM = "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz"
LATIN = "/usr/share/fonts/X11/misc/8x16.pcf.gz"
UNIFONT = "/usr/share/unifont/unifont.hex"


def case(fn):
    CASES[fn.__name__] = fn
    return fn


def need(*tools):
    for t in tools:
        if shutil.which(t) is None:
            raise Skip(f"{t} missing")


def export(name, *then):
    return ["key Alt+w", f"type {name}", "key Enter", *then]


def bdf_glyphs(text):
    """code -> set of ink pixels on the FONTBOUNDINGBOX cell, read plainly."""
    out, fbb, code, bbx = {}, None, None, None
    lines = iter(text.splitlines())
    for line in lines:
        w = line.split()
        if not w:
            continue
        if w[0] == "FONTBOUNDINGBOX":
            fbb = list(map(int, w[1:5]))
        elif w[0] == "ENCODING":
            code = int(w[1])
        elif w[0] == "BBX":
            bbx = list(map(int, w[1:5]))
        elif w[0] == "BITMAP":
            ink = set()
            for r in range(bbx[1]):
                row = int(next(lines), 16)
                digits = (bbx[0] + 7) // 8 * 8
                for c in range(bbx[0]):
                    if row >> (digits - 1 - c) & 1:
                        x = bbx[2] - fbb[2] + c
                        y = (fbb[3] + fbb[1] - 1) - (bbx[3] + bbx[1] - 1 - r)
                        ink.add((x, y))
            out[code] = ink
    return out


def x11_bdf(folder, pcf, name):
    need("pcf2bdf", "bdftopcf", "psfxtable")
    if not os.path.exists(pcf):
        raise Skip(f"{pcf} missing")
    path = os.path.join(folder, name)
    subprocess.run(["pcf2bdf", "-o", path, pcf], check=True)
    with open(path, "rb") as f:
        return f.read()


def gulim_bdf(folder):
    return x11_bdf(folder, GULIM, "gulim.bdf")


@case
def bdf_in_edit_export_bdf_psf_hex():
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    src = gulim_bdf(folder)
    latin = x11_bdf(folder, LATIN, "latin.bdf")
    # Glyph 1 is K+2121 (blank): a pixel set at (2, 3); as PSF the set is
    # more than the console takes (two messages, each gone with a key). kbd
    # takes console-size fonts only: the Latin one goes to PSF.
    # Glyph names and the font's details have no place in .hex, PSF or the glyph-set file: a
    # message each (and, but for .hex, the baseline among the details).
    lines = [*load("gulim.bdf"), *paint([(2, 3)]), "dump loaded.bin",
             *export("out.bdf"), *export("out.hex", "key Enter", "key Enter"),
             *export("big.psf", "key Enter", "key Enter", "dump loss.bin", "key Enter", "key Enter"),
             *save("dropped.gly"), "dump codes.bin", "key Esc", *save("set.gly"), "key Enter", "key Enter",
             "key Enter", *load("latin.bdf"), *paint([(0, 0)]), *export("out.psf", "key Enter", "key Enter"),
             "key Alt+x"]
    r = session(lines, folder=folder)
    assert r.rc == 1, r.stderr
    message_shown(r.dump("loss.bin"), r.dump("loaded.bin"))
    # The status panel shows the glyph's code under the count.
    assert any(0 in row for row in r.dump("loaded.bin").area(10, 122, 200, 137)), "no code shown"
    # BDF: the same glyphs and codes but the painted one, and the X tools take it.
    ours, theirs = bdf_glyphs(r.file("out.bdf").decode()), bdf_glyphs(src.decode())
    assert sorted(ours) == sorted(theirs) and len(ours) == 8226
    assert ours[0x2121] == {(2, 3)}, sorted(ours[0x2121])
    assert all(ours[c] == theirs[c] for c in theirs if c != 0x2121)
    # Nothing else changed: the font's words and every other glyph mean what pcf2bdf's do.
    (ohead, oprops, oglyphs), (shead, sprops, sglyphs) = bdf_meaning(r.file("out.bdf").decode()), bdf_meaning(src.decode())
    assert (ohead, oprops) == (shead, sprops)
    assert [g for g in oglyphs if g["ENCODING"] != "8481"] == [g for g in sglyphs if g["ENCODING"] != "8481"]
    subprocess.run(["bdftopcf", "-o", r.path("out.pcf"), r.path("out.bdf")], check=True)
    back = subprocess.run(["pcf2bdf", r.path("out.pcf")], check=True, capture_output=True).stdout.decode()
    assert bdf_glyphs(back) == ours
    # PSF2: kbd reads it, each glyph at its ISO 8859-1 code's Unicode, glyph 1 painted.
    subprocess.run(["psfxtable", "-i", r.path("out.psf"), "-ot", r.path("table.txt"), "-o", r.path("plain.psf")],
                   check=True, capture_output=True)
    with open(r.path("table.txt")) as f:
        entries = [l.split() for l in f if not l.startswith("#")]
    latin_glyphs = bdf_glyphs(latin.decode())
    assert [int(e[1][2:], 16) for e in entries] == list(latin_glyphs), entries[:5]
    plain = r.file("plain.psf")
    first = list(latin_glyphs)[0]
    assert plain[32] & 0x80 and (0, 0) not in latin_glyphs[first]
    assert plain[33:48] == bytes(sum(1 << (7 - x) for x, y in latin_glyphs[first] if y == r) for r in range(1, 16))
    # .hex: every glyph, 가 (KS X 1001 0x3021) at U+AC00, 16 rows.
    hexlines = r.file("out.hex").decode().splitlines()
    assert len(hexlines) == 8226 and "AC00" in {l.split(":")[0] for l in hexlines}
    # Alt+S says the codes go (Esc there abandons), then holds the whole set.
    message_shown(r.dump("codes.bin"), r.dump("loaded.bin"))
    assert not os.path.exists(r.path("dropped.gly"))
    assert len(records(r.file("set.gly"), 16, 18, 8226)) == 8226


def bdf_meaning(text):
    """What a BDF says, read plainly: its head words and properties by name,
    and each glyph's name, code, SWIDTH, DWIDTH and ink from its origin (y up)."""
    head, props, glyphs, g, rows = {}, {}, [], None, None
    for line in text.splitlines():
        key, _, rest = line.partition(" ")
        if rows is not None:
            if key == "ENDCHAR":
                bw, bh, bx, by = g.pop("BBX")
                g["ink"] = {(bx + c, by + bh - 1 - r) for r, row in enumerate(rows) for c in range(bw)
                            if int(row, 16) >> (len(row) * 4 - 1 - c) & 1}
                glyphs.append(g)
                g = rows = None
            else:
                rows.append(line.strip())
        elif g is not None:
            if key == "BBX":
                g["BBX"] = list(map(int, rest.split()))
            elif key == "BITMAP":
                rows = []
            else:
                g[key] = rest.strip()
        elif key == "STARTCHAR":
            g = {"name": rest.strip()}
        elif key in ("FONT", "SIZE", "FONTBOUNDINGBOX"):
            head[key] = rest.strip()
        elif key not in ("STARTFONT", "STARTPROPERTIES", "ENDPROPERTIES", "CHARS", "COMMENT", "ENDFONT", ""):
            props[key] = rest.strip()
    return head, props, glyphs


def unifont_bdf(folder):
    """Unifont's Latin and the first Hangul syllables as hex2bdf makes them:
    glyphs 8 and 16 wide in a cell of 16, on a baseline 2 rows up."""
    need("hex2bdf")
    if not os.path.exists(UNIFONT):
        raise Skip("unifont missing")
    with open(UNIFONT) as f:
        lines = [l for l in f if len(l.split(":")[0]) == 4 and (l < "0100" or "AC00" <= l < "AC20")]
    with open(os.path.join(folder, "sub.hex"), "w") as f:
        f.writelines(lines)
    subprocess.run(f"hex2bdf < sub.hex > sub.bdf", shell=True, cwd=folder, check=True)
    with open(os.path.join(folder, "sub.bdf")) as f:
        return f.read()


@case
def metrics_go_with_the_glyph_and_the_font():
    # Unifont's A (advance 8 in a cell of 16): a pixel set, its advance made
    # 10 and the font's baseline moved a row up; the written BDF says so and
    # nothing else changed. Undo takes the visit back whole, redo and the
    # recovery file give the same font again.
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    src = bdf_meaning(unifont_bdf(folder))
    room = ["key Alt+g", "type U+0041", "key Enter", "key Enter", "key d", "key ]", "key [", "key ]", "key ]",
            "key PgUp", "key PgUp", "key u", "key u", "key r", "dump room.bin", "key Enter", "dump main.bin"]
    r = session([*load("sub.bdf"), *room, *export("out.bdf"), "key Alt+u", *export("undone.bdf"),
                 "key Alt+r", *export("redone.bdf"), "key Alt+x"], folder=folder, state=state)
    assert r.rc == 1, r.stderr
    head, props, glyphs = bdf_meaning(r.file("out.bdf").decode())
    assert head == {**src[0], "FONTBOUNDINGBOX": "16 16 0 -3"}, head
    assert props == {**src[1], "FONT_ASCENT": "13", "FONT_DESCENT": "3"}
    assert len(glyphs) == len(src[2]) == 288
    for ours, theirs in zip(glyphs, src[2]):
        lower = {(x, y - 1) for x, y in theirs["ink"]}  # the same rows, the baseline one higher
        if ours["ENCODING"] != "65":
            assert ours == {**theirs, "ink": lower}, ours["name"]
        else:
            # SWIDTH worked out again from the new advance at SIZE 16 75 75: 10 * 72000 / (16 * 75)
            assert ours == {**theirs, "DWIDTH": "10 0", "SWIDTH": "600 0", "ink": lower | {(0, 12)}}, ours
    assert bdf_meaning(r.file("undone.bdf").decode()) == src
    assert r.file("redone.bdf") == r.file("out.bdf")
    # The guides: the advance on grid column 10's line, the baseline under row 12,
    # each drawn thick with a tick past the grid, and ticks by the preview.
    scr = r.dump("room.bin")
    on = lambda *points: [scr.pixel(x, y) for x, y in points]
    assert on((409, 45), (409, 203), (315, 169), (473, 169), (10, 109), (19, 103)) == [1] * 6
    assert on((389, 45), (389, 203), (315, 179), (473, 179), (8, 109), (19, 104)) == [0] * 6  # where they were
    assert on((359, 45), (315, 149)) == [0, 0]  # an ordinary grid line is thin
    assert reversed_latin(r.dump("main.bin"), 226, 60, 2) == "10"
    assert reversed_latin(r.dump("main.bin"), 242, 85, 2) == "13"
    # Alt+N's set is of no font: Alt+S has nothing to say of it (a message would
    # keep the run from its Alt+X); Alt+U brings the font back whole.
    back = session(["key y", *export("recovered.bdf"), *newset(8, 8, 1, drop=True), *save("blank.gly"),
                    "key Alt+u", *export("again.bdf"), "key Alt+x"], folder=folder, state=state)
    assert back.rc == 1, back.stderr
    assert back.file("recovered.bdf") == back.file("again.bdf") == r.file("out.bdf")
    assert len(back.file("blank.gly")) == 8 + 8 * 2
    # A run that ends inside the room keeps the visit's advance too.
    state = tempfile.mkdtemp(prefix="glyphed-state-")
    cut = session([*load("sub.bdf"), "key Alt+g", "type U+0041", "key Enter", "key Enter", "key ]"],
                  folder=folder, state=state, args=["--timeout", "1"])
    assert cut.rc == 124, (cut.rc, cut.stderr)
    again = session(["key y", *export("cut.bdf"), "key Alt+x"], folder=folder, state=state)
    assert [g["DWIDTH"] for g in bdf_meaning(again.file("cut.bdf").decode())[2] if g["ENCODING"] == "65"] == ["9 0"]


@case
def paste_insert_and_erase_keep_each_glyphs_own():
    # Paste changes the pixels only: 가 keeps its name, code and width under A's
    # ink. An inserted glyph has no code, no name of its own and the cell's
    # width; an erased one comes back with all it had.
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    src = {g["ENCODING"]: g for g in bdf_meaning(unifont_bdf(folder))[2]}
    lines = [*load("sub.bdf"), "key Alt+g", "type U+0041", "key Enter", "key Alt+c",
             "key Alt+g", "type U+AC00", "key Enter", "key Alt+v", "key Alt+i",
             "key Alt+g", "type U+0042", "key Enter", "key Alt+e", "key Alt+u", *export("out.bdf"), "key Alt+x"]
    r = session(lines, folder=folder)
    assert r.rc == 1, r.stderr
    glyphs = bdf_meaning(r.file("out.bdf").decode())[2]
    ours = {g["ENCODING"]: g for g in glyphs}
    assert len(glyphs) == len(src) + 1
    assert ours["44032"] == {**src["44032"], "ink": src["65"]["ink"]}
    assert ours["66"] == src["66"]
    new = glyphs[[g["ENCODING"] for g in glyphs].index("44032") - 1]
    assert new["ENCODING"] == "-1" and new["DWIDTH"] == "16 0" and not new["ink"], new


@case
def a_set_without_codes_asks_its_first_code():
    # A new set's glyphs go to BDF and .hex numbered from the first code asked:
    # 0x20 at first, then the last one given; an answer that leaves no room for
    # every glyph, or is no number (past 32 bits, digits and more), is asked
    # again; Esc abandons the export.
    need("bdftopcf", "pcf2bdf")
    lines = [*newset(8, 8, 3), "key Right", *paint([(1, 1)]), "dump before.bin",
             *export("a.bdf"), "dump ask.bin", "key Enter",
             *export("b.bdf", "type 0x10FFFF", "key Enter", "dump again.bin", "type 4294967328", "key Enter",
                     "type 12abc", "key Enter", "type U+AC00", "key Enter"),
             *export("c.hex", "key Enter"), *export("d.bdf", "key Esc"), "key Alt+x"]
    r = session(lines)
    assert r.rc == 1, r.stderr
    message_shown(r.dump("ask.bin"), r.dump("before.bin"))
    # (the cursor stands on the answer's first cell)
    assert e2e.latin_text(r.dump("ask.bin"), 128, 160, 4) == "x20 "
    assert e2e.latin_text(r.dump("again.bin"), 128, 160, 4) == "x20 ", "a refused answer is not offered"
    codes = lambda name: [int(l.split()[1]) for l in r.file(name).decode().splitlines() if l.startswith("ENCODING")]
    assert codes("a.bdf") == [0x20, 0x21, 0x22] and codes("b.bdf") == [0xAC00, 0xAC01, 0xAC02]
    assert [l.split(":")[0] for l in r.file("c.hex").decode().splitlines()] == ["AC00", "AC01", "AC02"]
    assert not os.path.exists(r.path("d.bdf"))
    p = subprocess.run(["bdftopcf", "-o", r.path("b.pcf"), r.path("b.bdf")], capture_output=True, check=True)
    assert p.stderr == b"", p.stderr  # bdftopcf warns of ENCODING -1
    back = subprocess.run(["pcf2bdf", r.path("b.pcf")], check=True, capture_output=True).stdout.decode()
    assert bdf_glyphs(back) == bdf_glyphs(r.file("b.bdf").decode())


@case
def pcf_in_as_pcf2bdf_reads_it():
    # Alt+L takes Debian's .pcf.gz itself: Alt+W to BDF gives pcf2bdf's glyphs.
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    src = gulim_bdf(folder)
    shutil.copy(GULIM, os.path.join(folder, "g.pcf.gz"))
    r = session([*load("g.pcf.gz"), *export("out.bdf"), "key Alt+x"], folder=folder)
    assert r.rc == 1, r.stderr
    assert bdf_glyphs(r.file("out.bdf").decode()) == bdf_glyphs(src.decode())


@case
def escape_at_a_loss_abandons_the_export():
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    lines = [*newset(40, 8, 3), "dump new.bin", *export("out.psf", "key Esc"), *export("out.png"), "key Alt+x"]
    r = session(lines, folder=folder)
    assert all(all(row) for row in r.dump("new.bin").area(10, 122, 200, 137)), "a new set has no codes"
    assert not os.path.exists(r.path("out.psf")), "Esc did not abandon"
    assert os.path.exists(r.path("out.png"))


@case
def bad_font_files_say_so_and_keep_the_set():
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    src = gulim_bdf(folder)
    files = {"cut.bdf": src[: len(src) // 2], "bad.hex": b"0041:XYZ\n", "bad.psf": b"\x72\xb5\x4a\x86" + b"\xff" * 28,
             "bad.gly": b"\x10\x00\x10"}
    lines = [*newset(16, 16, 2), *paint([(1, 1)]), "dump before.bin"]
    for name in files:
        lines += [*load(name, drop=True), f"dump msg-{name}.bin", "key Space"]
    lines += [*save("kept.gly"), "key Alt+x"]
    r = session(lines, files=files, folder=folder)
    before = r.dump("before.bin")
    shown = [message_shown(r.dump(f"msg-{n}.bin"), before) for n in files]
    assert all(s == shown[-1] for s in shown), "one message, the glyph-set file's, for every bad font file"
    assert [rec.pixels() for rec in records(r.file("kept.gly"), 16, 16, 2)] == [{(1, 1)}, set()]


def unifont_folder():
    """A folder of its own holding the whole of Unifont as u.hex."""
    if not os.path.exists(UNIFONT):
        raise Skip("unifont missing")
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    shutil.copy(UNIFONT, os.path.join(folder, "u.hex"))
    return folder


@case
def a_set_past_32767_glyphs_loads_its_first():
    folder = unifont_folder()
    # An empty answer to "from which code" takes the first glyphs.
    # Saved, the set loses its codes, its half widths and its baseline: three messages.
    lines = [*load("u.hex"), "key Enter", "dump msg.bin", "key Enter", "dump after.bin", *save("u.gly", 3),
             "key Alt+x"]
    r = session(lines, folder=folder, timeout=300)
    assert r.rc == 1, r.stderr
    message_shown(r.dump("msg.bin"), r.dump("after.bin"))
    assert len(r.file("u.gly")) == 32767 * (8 + 16 * 3)


@case
def a_bdf_past_32767_glyphs_that_says_fewer_asks_its_first():
    # CHARS says 10 of 33100 glyphs: the load that built the set as they
    # came starts again and asks from which code. Glyph k's row is k's low byte.
    glyph = "STARTCHAR g\nENCODING {0}\nBBX 8 1 0 0\nBITMAP\n{1:02X}\nENDCHAR\n"
    bdf = ("STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 0\nCHARS 10\n" +
           "".join(glyph.format(k, k & 0xFF) for k in range(33100)) + "ENDFONT\n").encode()
    lines = [*load("many.bdf"), "type 0x105", "key Enter", "dump msg.bin", "key Enter", "dump after.bin",
             *save("m.gly", 3), "key Alt+x"]
    r = session(lines, files={"many.bdf": bdf}, timeout=120)
    assert r.rc == 1, r.stderr
    message_shown(r.dump("msg.bin"), r.dump("after.bin"))
    recs = records(r.file("m.gly"), 8, 8, 32767)
    assert [rec.pixels() for rec in recs[:2]] == [{(5, 7), (7, 7)}, {(5, 7), (6, 7)}]


NANUM = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"


@case
def outline_font_asks_its_size_and_goes_out_as_otb():
    need("fc-scan")
    if not os.path.exists(NANUM):
        raise Skip("fonts-nanum missing")
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    shutil.copy(NANUM, os.path.join(folder, "n.ttf"))
    subprocess.run([e2e.GLYPHED, "convert", "--size", "16", "--to", "glyphset", "n.ttf", "want.gly"], cwd=folder,
                   check=True, capture_output=True)
    # Esc at the size abandons the load; 0 asks again; 16 loads the outlines drawn at 16 pixels.
    lines = [*newset(8, 8, 1), "dump before.bin", *load("n.ttf"), "dump ask.bin", "key Esc", "dump kept.bin",
             *load("n.ttf"), *answer("0"), "dump again.bin", *answer("16"), "wait 100", *save("n.gly", 3),
             *export("n.otb"), "key Alt+x"]
    r = session(lines, folder=folder, timeout=300)
    assert r.rc == 1, r.stderr
    message_shown(r.dump("ask.bin"), r.dump("before.bin"))
    assert r.dump("kept.bin").area(0, 0, 639, 399) == r.dump("before.bin").area(0, 0, 639, 399)
    assert r.dump("again.bin").area(*e2e.DIALOG_AREA) == r.dump("ask.bin").area(*e2e.DIALOG_AREA)
    assert r.file("n.gly") == r.file("want.gly")
    # The export: a bitmap font of the size and name the font was loaded with, as the
    # converter makes it, the same glyphs again.
    subprocess.run([e2e.GLYPHED, "convert", "--size", "16", "n.ttf", "want.otb"], cwd=folder, check=True,
                   capture_output=True)
    scan = lambda f: subprocess.run(["fc-scan", "--format", "%{pixelsize}|%{outline}|%{family}", r.path(f)],
                                    check=True, capture_output=True, text=True).stdout
    assert scan("n.otb") == scan("want.otb") and scan("n.otb").startswith("16|False|"), scan("n.otb")
    subprocess.run([e2e.GLYPHED, "convert", "--to", "glyphset", "n.otb", "back.gly"], cwd=folder, check=True,
                   capture_output=True)
    assert r.file("back.gly") == r.file("n.gly")


CU12 = "/usr/share/fonts/X11/misc/cu12.pcf.gz"

OTB_ADVANCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "otb_advances.py")


@case
def combining_marks_keep_their_zero_advance_in_opentype():
    # cu12's combining marks (DWIDTH 0) through Alt+L of the .pcf.gz and
    # Alt+W to .otb: fontTools finds every code's advance as pcf2bdf says it.
    need("pcf2bdf")
    if not os.path.exists(CU12):
        raise Skip("xfonts-base missing")
    if subprocess.run(["/usr/bin/python3", "-c", "import fontTools"], capture_output=True).returncode:
        raise Skip("fontTools missing")
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    shutil.copy(CU12, os.path.join(folder, "cu12.pcf.gz"))
    r = session([*load("cu12.pcf.gz"), *export("cu12.otb"), "key Alt+x"], folder=folder)
    assert r.rc == 1, r.stderr
    dwidth, code = {}, None
    for line in subprocess.run(["pcf2bdf", CU12], check=True, capture_output=True, text=True).stdout.splitlines():
        w = line.split()
        if w and w[0] == "ENCODING":
            code = int(w[1])
        elif w and w[0] == "DWIDTH" and code >= 0:
            dwidth[code] = float(w[1])
    out = subprocess.run(["/usr/bin/python3", OTB_ADVANCES, r.path("cu12.otb")], check=True,
                         capture_output=True, text=True).stdout
    seen = {int(c): (float(h), float(s)) for c, h, s in (l.split() for l in out.splitlines())}
    assert seen == {c: (w, w) for c, w in dwidth.items()}
    assert sum(w == 0 for w in dwidth.values()) > 200


@case
def whole_unifont_from_its_hangul_syllables():
    folder = unifont_folder()
    lines = [*load("u.hex"), "type U+AC00", "key Enter", "dump msg.bin", "key Enter", "dump after.bin",
             *export("h.hex"), "key Alt+x"]
    r = session(lines, folder=folder, timeout=300)
    assert r.rc == 1, r.stderr
    message_shown(r.dump("msg.bin"), r.dump("after.bin"))  # the glyphs before U+AC00 stayed out
    with open(UNIFONT) as f:
        source = [l.strip() for l in f if int(l.split(":")[0], 16) >= 0xAC00][:32767]
    ours = r.file("h.hex").decode().splitlines()
    assert ours == source and ours[0].startswith("AC00:") and ours[11171].startswith("D7A3:")


def reversed_latin(scr, x, y, cells):
    """Latin text of the status panel (dark on light) from (x, y)."""
    out = ""
    for k in range(cells):
        rows = bytes(sum((1 - scr.pixel(x + 8 * k + i, y + j)) << (7 - i) for i in range(8)) for j in range(16))
        out += e2e._LATIN.get(rows, "?")
    return out


@case
def goto_by_character_and_code_point_in_a_korean_font():
    # 한 by U+D55C, 글 typed in Hangul: each found through KS X 1001 and
    # erased; the status panel shows the font's code and the code point.
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    src = gulim_bdf(folder)
    lines = [*load("gulim.bdf"), "key Alt+g", "type U+D55C", "key Enter", "dump han.bin", "key Alt+e",
             "key Alt+g", "key Shift+Space", "type rmf", "key Enter", "key Alt+e",
             "key Alt+w", "key Shift+Space", "type out.bdf", "key Enter", "key Alt+x"]
    r = session(lines, folder=folder)
    assert r.rc == 1, r.stderr
    assert reversed_latin(r.dump("han.bin"), 106, 122, 13) == "0x4751 U+D55C", \
        reversed_latin(r.dump("han.bin"), 106, 122, 16)
    ours, theirs = bdf_glyphs(r.file("out.bdf").decode()), bdf_glyphs(src.decode())
    assert set(theirs) - set(ours) == {0x4751, 0x315B}, sorted(set(theirs) - set(ours))

def pbm_rows(png):
    """A PNG's pixels through ImageMagick as rows of 0 and 1, 1 dark."""
    text = subprocess.run(["convert", png, "-threshold", "50%", "-compress", "none", "pbm:-"], check=True,
                          capture_output=True, text=True).stdout.split()
    w, h = int(text[1]), int(text[2])
    bits = text[3:]
    return ["".join(bits[y * w:(y + 1) * w]) for y in range(h)]


@case
def pango_draws_the_otb_as_the_preview_shows_it():
    need("pango-view", "convert")
    folder = tempfile.mkdtemp(prefix="glyphed-formats-")
    gulim_bdf(folder)
    os.makedirs(os.path.join(folder, "fonts"))
    subprocess.run([e2e.GLYPHED, "convert", "gulim.bdf", "fonts/gulim.otb"], cwd=folder, check=True,
                   capture_output=True)
    with open(os.path.join(folder, "fonts.conf"), "w") as f:
        f.write(f'<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig><dir>{folder}/fonts'
                f'</dir><cachedir>{folder}/cache</cachedir></fontconfig>')
    env = dict(os.environ, FONTCONFIG_FILE=os.path.join(folder, "fonts.conf"))
    subprocess.run(["pango-view", "-q", "--dpi=72", "--antialias=none", "--margin=0", "--font=Gulim 16px",
                    "--text=가나한글", "-o", "line.png"], cwd=folder, env=env, check=True)
    drawn = pbm_rows(os.path.join(folder, "line.png"))
    assert len(drawn) == 16 and len(drawn[0]) == 64, (len(drawn), len(drawn[0]))
    # Alt+P of the same line, typed in Hangul (가나한글 on the two-set layout).
    r = session([*load("gulim.bdf"), "key Alt+p", "key Ctrl+y", "key F11", "type rkskgksrmf", "key F11",
                 "key Enter", "wait 100", "dump preview.bin", "key Esc", "key Alt+x"], folder=folder)
    scr = r.dump("preview.bin")
    rows = ["".join(str(scr.pixel(x, y)) for x in range(640)) for y in range(400)]
    # Pango's line box (16 rows from the top of the 18-row cell) somewhere on the screen.
    found = [(x, y) for y in range(400 - 16) for x in [i for i in range(640 - 63) if rows[y].startswith(drawn[0], i)]
             if all(rows[y + j][x:x + 64] == drawn[j] for j in range(16))]
    assert found, "Pango's line is not on the preview"


if __name__ == "__main__":
    # e2e.py's runner, over these cases.
    e2e.CASES.clear()
    e2e.CASES.update(CASES)
    sys.exit(e2e.main())
