"""A geometric single-stroke font for the few words the program's picture shows.

Glyphs are drawn on a grid where capitals are 7 units high: the cap line is y = 0, the
x-height line y = 2 and the baseline y = 7; y grows downwards. Each glyph is its width and a
list of polylines, stroked with round caps.
"""

from raster import arc, make_segments, segment_distance, spline


def _o(cx=2.5, cy=4.5, r=2.5):
    return arc(cx, cy, r, 0, 360, 60)


GLYPHS = {
    " ": (2.2, []),
    ".": (0.4, [[(0.2, 6.9)]]),
    "1": (2.4, [[(0.2, 1.5), (2.0, 0.0), (2.0, 7.0)]]),
    "2": (4.6, [arc(2.3, 2.2, 2.2, 160, -38) + [(0.1, 7.0), (4.6, 7.0)]]),
    "A": (5.6, [[(0.0, 7.0), (2.8, 0.0), (5.6, 7.0)], [(0.95, 4.6), (4.65, 4.6)]]),
    "E": (4.2, [[(4.2, 0.0), (0.0, 0.0), (0.0, 7.0), (4.2, 7.0)], [(0.0, 3.5), (3.6, 3.5)]]),
    "I": (0.0, [[(0.0, 0.0), (0.0, 7.0)]]),
    "K": (4.6, [[(0.0, 0.0), (0.0, 7.0)], [(4.4, 0.0), (0.0, 4.4)], [(1.5, 2.9), (4.6, 7.0)]]),
    "L": (4.0, [[(0.0, 0.0), (0.0, 7.0), (4.0, 7.0)]]),
    "O": (7.0, [arc(3.5, 3.5, 3.5, 0, 360, 72)]),
    "P": (4.6, [[(0.0, 7.0), (0.0, 0.0), (2.6, 0.0)] + arc(2.6, 2.0, 2.0, 90, -90)
                + [(0.0, 4.0)]]),
    "R": (4.7, [[(0.0, 7.0), (0.0, 0.0), (2.6, 0.0)] + arc(2.6, 2.0, 2.0, 90, -90)
                + [(0.0, 4.0)], [(2.5, 4.0), (4.7, 7.0)]]),
    "T": (5.2, [[(0.0, 0.0), (5.2, 0.0)], [(2.6, 0.0), (2.6, 7.0)]]),
    "V": (5.6, [[(0.0, 0.0), (2.8, 7.0), (5.6, 0.0)]]),
    "X": (5.2, [[(0.0, 0.0), (5.2, 7.0)], [(5.2, 0.0), (0.0, 7.0)]]),
    "a": (5.0, [_o(), [(5.0, 2.0), (5.0, 7.0)]]),
    "d": (5.0, [_o(), [(5.0, 0.0), (5.0, 7.0)]]),
    "e": (5.0, [[(0.0, 4.5), (5.0, 4.5)] + arc(2.5, 4.5, 2.5, 0, 315, 54)]),
    "f": (3.4, [[(1.2, 7.0), (1.2, 1.7)] + arc(2.9, 1.7, 1.7, 180, 40),
                [(0.0, 2.2), (3.0, 2.2)]]),
    "g": (5.0, [_o(), [(5.0, 2.0), (5.0, 7.8)] + arc(2.7, 7.8, 2.3, 0, -160)]),
    "i": (0.0, [[(0.0, 2.2), (0.0, 7.0)], [(0.0, 0.3)]]),
    "l": (0.0, [[(0.0, 0.0), (0.0, 7.0)]]),
    "n": (4.8, [[(0.0, 2.0), (0.0, 7.0)], [(0.0, 7.0), (0.0, 4.4)] + arc(2.4, 4.4, 2.4, 180, 0)
                + [(4.8, 7.0)]]),
    "o": (5.0, [_o()]),
    "r": (3.3, [[(0.0, 2.0), (0.0, 7.0)], [(0.0, 7.0), (0.0, 4.6)] + arc(2.4, 4.5, 2.4, 180, 62)]),
    "s": (4.4, [spline([(4.2, 2.9), (2.3, 2.0), (0.4, 2.9), (1.0, 4.1), (3.4, 4.8),
                        (4.4, 5.9), (2.3, 7.0), (0.1, 6.2)], 10)]),
    "t": (3.4, [[(1.3, 0.4), (1.3, 5.6)] + arc(2.8, 5.6, 1.5, 180, 270) + [(3.4, 7.0)],
                [(0.0, 2.2), (3.2, 2.2)]]),
}


def text_width(text, gap):
    widths = [GLYPHS[c][0] for c in text]
    return sum(widths) + gap * (len(text) - 1)


def text_shapes(text, x, y, size, weight, gap=1.7):
    """One stroke shape per glyph: `size` is the cap height in design units, (x, y) the left
    end of the baseline, `weight` the stroke width in glyph units."""
    scale = size / 7.0
    half = weight * scale / 2
    shapes = []
    pen = x
    for character in text:
        width, lines = GLYPHS[character]
        if lines:
            placed = [[(pen + px * scale, y + (py - 7.0) * scale) for px, py in line]
                      for line in lines]
            segments = make_segments(placed)
            xs = [p[0] for line in placed for p in line]
            ys = [p[1] for line in placed for p in line]
            shapes.append((lambda qx, qy, s=segments: min(segment_distance(qx, qy, seg)
                                                          for seg in s) - half,
                           (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half)))
        pen += (width + gap) * scale
    return shapes
