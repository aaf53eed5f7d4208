#!/usr/bin/python3
"""Makes the LCD font of Inkrail's System folder (run by the build).

Inkrail's window asks the font registry for the face "Halberd Monospace". The font is Debian's
Ricty Diminished Bold (fonts-ricty-diminished), a condensed monospace design whose advance is
half the em, with its family renamed, as its licence requires of a modified copy. Run with
Debian's python3-fonttools:

    /usr/bin/python3 tools/lcd-font/make-lcd-font.py SOURCE.ttf OUT.ttf [FAMILY]

FAMILY names the copy otherwise (the tests make fonts of families no machine has).
"""
import sys

from fontTools.ttLib import TTFont

FAMILY = "Halberd Monospace"
STYLE = "Book"


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    family = argv[3] if len(argv) == 4 else FAMILY
    font = TTFont(argv[1])
    names = font["name"]
    wanted = {
        1: family,                       # family
        2: STYLE,                        # subfamily
        3: family + " " + STYLE,         # unique id
        4: family,                       # full name
        6: family.replace(" ", ""),      # PostScript name
        16: family,                      # typographic family
        17: STYLE,                       # typographic subfamily
    }
    for record in list(names.names):
        if record.nameID in (16, 17, 18, 21, 22):
            names.removeNames(nameID=record.nameID)
    for record in names.names:
        if record.nameID in wanted:
            record.string = wanted[record.nameID]
    for name_id in (16, 17):
        names.setName(wanted[name_id], name_id, 3, 1, 0x409)
    font.save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
