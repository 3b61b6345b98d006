#!/usr/bin/python3
# Build step: keeps of a TrueType font only the characters in the glyph list (and their kerning),
# and fails when the font lacks one of them, so no text the game draws loses a letter.
#   subset_font.py GLYPHS_TXT FONT_IN FONT_OUT
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def kept_characters(path):
    chars = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line.startswith('#'):
                chars.update(line)
    return chars


def main(glyphs_txt, font_in, font_out):
    chars = kept_characters(glyphs_txt)
    source = TTFont(font_in)
    missing = sorted(c for c in chars if ord(c) not in source.getBestCmap())
    if missing:
        sys.exit(f'subset_font: {font_in} has no glyph for ' + ', '.join(f'U+{ord(c):04X}' for c in missing))
    options = subset.Options()
    options.layout_features = ['kern']  # the text renderer kerns; it shapes nothing else
    options.hinting = False             # and rasterises unhinted
    options.notdef_outline = True       # what an unexpected character is drawn as
    options.name_IDs = ['*']            # the licence and copyright notice stay with the font
    options.drop_tables += ['FFTM']
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(source)
    source.save(font_out)
    kept = TTFont(font_out).getBestCmap()
    lost = sorted(c for c in chars if ord(c) not in kept)
    if lost:
        sys.exit(f'subset_font: {font_out} lost ' + ', '.join(f'U+{ord(c):04X}' for c in lost))


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit('usage: subset_font.py GLYPHS_TXT FONT_IN FONT_OUT')
    main(*sys.argv[1:])
