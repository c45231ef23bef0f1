#!/usr/bin/env python3
"""Fonts as C for small devices, end to end through `glyphed convert`: every
layout compiles as a device's toolchain compiles it, decoders written from
each layout's own description read the glyphs back equal to the source
font, our plain C reads back, and the composer fits a small board.

    embedded.py --glyphed PATH CASE     run one case
    embedded.py --glyphed PATH --list   the case names
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import e2e  # noqa: E402
from e2e import Skip  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
INCLUDE = os.path.join(HERE, "include")
FIXED = "/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz"
GULIM = "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz"
UNIFONT = "/usr/share/unifont/unifont.hex"
KOREAN = "다람쥐 헌 쳇바퀴에 타고파. 한글, 키보드 ㄱㄴㄷ!"
CASES = {}


def case(fn):
    CASES[fn.__name__] = fn
    return fn


def need(*paths):
    for p in paths:
        if not (os.path.exists(p) or shutil.which(p)):
            raise Skip(f"{p} missing")


def run(*cmd, **kw):
    r = subprocess.run(list(cmd), capture_output=True, text=True, **kw)
    assert r.returncode == 0, f"{' '.join(cmd)}: {r.stdout}{r.stderr}"
    return r.stdout


def convert(*args):
    return run(e2e.GLYPHED, "convert", *args)


def bdf_of(folder, pcf, name):
    need("pcf2bdf", pcf)
    path = os.path.join(folder, name)
    run("pcf2bdf", "-o", path, pcf)
    return path


def bdf_meaning(path, codes=None):
    """code -> (advance, ink as x,y from the pen on the baseline, y down)."""
    out, code, bbx, adv = {}, None, None, None
    lines = iter(open(path, encoding="latin-1").read().splitlines())
    for line in lines:
        w = line.split()
        if not w:
            continue
        if w[0] == "ENCODING":
            code = int(w[1])
        elif w[0] == "DWIDTH":
            adv = int(w[1])
        elif w[0] == "BBX":
            bbx = list(map(int, w[1:5]))
        elif w[0] == "BITMAP":
            ink = set()
            bw, bh, xo, yo = bbx
            for r in range(bh):
                row = int(next(lines), 16)
                digits = (bw + 7) // 8 * 8
                for c in range(bw):
                    if row >> (digits - 1 - c) & 1:
                        ink.add((xo + c, -(yo + bh - r)))
            if codes is None or code in codes:
                out[code] = (adv, frozenset(ink))
    return out


def dump_meaning(text):
    out = {}
    for line in text.splitlines():
        w = line.split()
        out[int(w[0])] = (int(w[1]), frozenset(tuple(map(int, p.split(","))) for p in w[2:]))
    return out


def compile_checks(path, header=False):
    """The warnings a device's build would stop on, as C99, C++ and Cortex-M0."""
    src = path if not header else path + ".inc.c"
    if header:
        with open(src, "w") as f:
            f.write(f'#include "{os.path.basename(path)}"\n')
    obj = path + ".o"
    run("gcc", "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-I", INCLUDE, "-c", src, "-o", obj)
    run("g++", "-x", "c++", "-Wall", "-Wextra", "-Werror", "-I", INCLUDE, "-c", src, "-o", obj)
    if shutil.which("arm-none-eabi-gcc"):
        run("arm-none-eabi-gcc", "-mcpu=cortex-m0", "-mthumb", "-Os", "-std=c99", "-Wall", "-Wextra", "-pedantic",
            "-Werror", "-I", INCLUDE, "-c", src, "-o", obj)


def decode(folder, path, layout, ident):
    exe = os.path.join(folder, f"decode-{layout}-{ident}")
    run("gcc", "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-I", INCLUDE, f"-DLAYOUT_{layout.upper()}",
        f'-DFONT_FILE="{path}"', f"-DFONT={ident}", f"-DFIND=glyphed_find_{ident}",
        os.path.join(HERE, "decode.c"), "-o", exe)
    return dump_meaning(run(exe))


def sources(folder):
    """(name, path, the codes it keeps, convert's subset options) for real fonts no one here wrote."""
    out = []
    if os.path.exists(FIXED):
        out.append(("fixed", bdf_of(folder, FIXED, "fixed.bdf"), set(range(0x20, 0x7F)), ["--range", "0x20-0x7e"]))
    if os.path.exists(GULIM) and shutil.which("pcf2bdf"):
        chars = os.path.join(folder, "korean.txt")
        with open(chars, "w") as f:
            f.write(KOREAN)
        gulim = bdf_of(folder, GULIM, "gulim.bdf")
        # Gulim's codes are KS X 1001: the oracle is its BDF through EUC-KR.
        codes = {int.from_bytes(ch.encode("euc-kr"), "big") - 0x8080 for ch in set(KOREAN) if ord(ch) >= 0x80}
        out.append(("gulim", gulim, codes, ["--chars", chars]))
    if os.path.exists(UNIFONT):
        hexsub = os.path.join(folder, "uni.hex")
        with open(UNIFONT) as f, open(hexsub, "w") as g:
            g.writelines(l for l in f if 0x20 <= int(l.split(":")[0], 16) < 0x7F or
                         0xAC00 <= int(l.split(":")[0], 16) < 0xAC40)
        out.append(("unifont", hexsub, None, []))
    if not out:
        raise Skip("no Debian fonts here")
    return out


def korean_to_unicode(meaning):
    out = {}
    for code, v in meaning.items():
        ch = bytes([(code >> 8) + 0x80, (code & 0xFF) + 0x80]).decode("euc-kr") if code > 0xFF else chr(code)
        out[ord(ch)] = v
    return out


def oracle(folder, name, path, codes):
    if path.endswith(".hex"):
        bdf = os.path.join(folder, name + ".oracle.bdf")
        need("hex2bdf")
        with open(path) as f, open(bdf, "w") as g:
            subprocess.run(["hex2bdf"], stdin=f, stdout=g, check=True)
        return bdf_meaning(bdf)
    m = bdf_meaning(path, codes)
    return korean_to_unicode(m) if name == "gulim" else m


@case
def every_layout_compiles_and_decodes_to_the_source():
    with tempfile.TemporaryDirectory(prefix="glyphed-embedded-") as folder:
        for name, path, codes, opts in sources(folder):
            want = oracle(folder, name, path, codes)
            for layout, ext in (("c", ".c"), ("gfx", ".h"), ("lvgl", ".c")):
                out = os.path.join(folder, f"{name}_{layout}{ext}")
                report = convert("--to", layout, *opts, path, out)
                assert re.search(r"bitmaps \d+ bytes, tables \d+ bytes", report), report
                compile_checks(out, header=ext == ".h")
                got = decode(folder, out, layout, f"{name}_{layout}")
                if layout == "gfx":  # one range of codes: Gulim's Latin and Hangul are far apart
                    want_here = {c: v for c, v in want.items() if c <= 0xFFFF}
                else:
                    want_here = want
                assert len(got) >= 15, f"{name} as {layout}: {len(got)} glyphs"
                assert got == want_here, f"{name} as {layout}: " + \
                    str(sorted(set(got) ^ set(want_here))[:10] or
                        [c for c in got if got[c] != want_here[c]][:10])


@case
def plain_c_header_and_source_read_back():
    with tempfile.TemporaryDirectory(prefix="glyphed-embedded-") as folder:
        for name, path, codes, opts in sources(folder):
            want = oracle(folder, name, path, codes)
            for ext in (".c", ".h"):
                out = os.path.join(folder, name + ext)
                convert("--to", "c", *opts, path, out)
                if ext == ".h":
                    compile_checks(out, header=True)
                back = os.path.join(folder, name + ext + ".bdf")
                convert(out, back)  # read by content: our own C
                got = bdf_meaning(back)
                assert got == want, f"{name}{ext} through convert"


@case
def chars_keeps_exactly_the_characters_of_its_file():
    need(UNIFONT)
    with tempfile.TemporaryDirectory(prefix="glyphed-embedded-") as folder:
        chars = os.path.join(folder, "chars.txt")
        with open(chars, "w") as f:
            f.write("가나다\n가 AZ\U0010FFFD\n")  # repeats, a newline, a space, one Unifont lacks
        out = os.path.join(folder, "k.bdf")
        convert("--chars", chars, UNIFONT, out)
        assert set(bdf_meaning(out)) == {ord(c) for c in "가나다 AZ"}, sorted(bdf_meaning(out))


@case
def composer_and_pieces_fit_a_small_board():
    need("arm-none-eabi-gcc", "arm-none-eabi-size")
    with tempfile.TemporaryDirectory(prefix="glyphed-embedded-") as folder:
        pieces = os.path.join(folder, "pieces.c")
        report = convert("--to", "c-hangul", os.path.join(ROOT, "fonts", "HANKOP.FNT"), pieces)
        assert "357504" in report, report
        compile_checks(pieces)
        objs = []
        for src in (pieces, os.path.join(ROOT, "embedded", "hangul_compose.c")):
            obj = os.path.join(folder, os.path.basename(src) + ".m0.o")
            run("arm-none-eabi-gcc", "-mcpu=cortex-m0", "-mthumb", "-Os", "-std=c99", "-Wall", "-Wextra",
                "-pedantic", "-Werror", "-c", src, "-o", obj)
            objs.append(obj)
        sizes = run("arm-none-eabi-size", "-t", *objs)
        total = int(sizes.strip().splitlines()[-1].split()[3])
        print(f"composer with its pieces on a Cortex-M0: {total} bytes of flash "
              f"(the whole syllable table: 357504)")
        assert total < 16 * 1024, sizes
        # Our pieces read back: C in, the library's font file out, byte for byte.
        again = os.path.join(folder, "HANKOP.FNT")
        convert(pieces, again)
        assert open(again, "rb").read() == open(os.path.join(ROOT, "fonts", "HANKOP.FNT"), "rb").read()


@case
def pieces_from_a_korean_font_through_the_jamo_fit():
    need(GULIM, "pcf2bdf")
    with tempfile.TemporaryDirectory(prefix="glyphed-embedded-") as folder:
        gulim = bdf_of(folder, GULIM, "gulim.bdf")
        pieces = os.path.join(folder, "gulim_pieces.c")
        report = convert("--to", "c-hangul", gulim, pieces)
        assert "exact" in report or "syllables" in report, report
        compile_checks(pieces)


@case
def alt_w_asks_the_layout_of_a_c_name():
    # An 8 x 16 set of three glyphs, the second inked: plain C by Enter, GFX
    # by 2, LVGL by 3, and Esc writes nothing.
    lines = [*e2e.newset(8, 16, 3), "key Right", *e2e.paint([(1, 2), (6, 13)])]
    for name, key in (("plain.c", "Enter"), ("gfx.h", "2"), ("lvgl.c", "3"), ("none.c", "Esc")):
        lines += ["key Alt+w", f"type {name}", "key Enter", "key x", f"key {key}"]
    r = e2e.session([*lines, "key Alt+x"])
    with tempfile.TemporaryDirectory(prefix="glyphed-embedded-") as folder:
        for name, layout in (("plain.c", "c"), ("gfx.h", "gfx"), ("lvgl.c", "lvgl")):
            data = r.file(name)
            assert data.startswith(f"/* glyphed C font ({layout}): ".encode()), data[:60]
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            compile_checks(path, header=name.endswith(".h"))
            got = decode(folder, path, layout, name.split(".")[0])
            # Numbered from 0; the cell's baseline two rows up (a sixteenth of the height).
            assert got == {0: (8, frozenset()), 1: (8, frozenset({(1, -12), (6, -1)})), 2: (8, frozenset())}, got
        assert not os.path.exists(os.path.join(r.folder, "none.c"))


if __name__ == "__main__":
    # e2e.py's runner, over these cases.
    e2e.CASES.clear()
    e2e.CASES.update(CASES)
    sys.exit(e2e.main())
