"""Each code's advance in pixels in an OpenType bitmap font, as HarfBuzz
takes it (hmtx) and as FreeType does (the strike's metrics; hmtx's for a
glyph with no image): one line "CODE HMTX STRIKE" a code, read by fontTools.

    otb_advances.py FONT
"""

import sys

from fontTools.ttLib import TTFont

f = TTFont(sys.argv[1])
k = f["head"].unitsPerEm / f["EBLC"].strikes[0].bitmapSizeTable.ppemY
strike = f["EBDT"].strikeData[0]
for code, name in sorted(f.getBestCmap().items()):
    hmtx = f["hmtx"][name][0] / k
    print(code, hmtx, strike[name].metrics.Advance if name in strike else hmtx)
