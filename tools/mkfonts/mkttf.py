#!/usr/bin/env python3
"""Makes the TrueType companions of the terminal font from DejaVu Sans Mono:
"Tarvic Special" (the special companion's glyphs) and "Tarvic PC" (code page
437), each with a symbol cmap in which byte b of the face's table sits at
U+F000 + b.

    mkttf.py OUTDIR MONO.ttf TABLES.txt

TABLES.txt holds the two tables as mkfonts --tables writes them: a name line
("special" or "pc") and then 256 code points in hexadecimal.
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4


def read_tables(path):
    tables, name = {}, None
    for line in open(path, encoding="ascii"):
        line = line.strip()
        if not line:
            continue
        if line in ("special", "pc"):
            name = line
            tables[name] = []
        else:
            tables[name].extend(int(v, 16) for v in line.split())
    return tables


def make(source, table, family, out):
    font = TTFont(source)
    best = font.getBestCmap()
    mapping = {}
    for b, code in enumerate(table):
        glyph = best.get(code) if code else None
        if glyph is None and b == 0x20:
            glyph = best.get(0x20)
        if glyph is not None:
            mapping[0xF000 + b] = glyph
    sub = cmap_format_4(4)
    sub.platformID, sub.platEncID, sub.language = 3, 0, 0
    sub.cmap = mapping
    font["cmap"].tables = [sub]
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 4, 16):
            names.setName(family, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName(family.replace(" ", ""), record.nameID, record.platformID, record.platEncID, record.langID)
    font["OS/2"].ulCodePageRange1 = 1 << 31  # symbol character set
    font.save(out)


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    outdir, source, tables = sys.argv[1], sys.argv[2], read_tables(sys.argv[3])
    make(source, tables["special"], "Tarvic Special", outdir + "/tvspec.ttf")
    make(source, tables["pc"], "Tarvic PC", outdir + "/tvpc.ttf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
