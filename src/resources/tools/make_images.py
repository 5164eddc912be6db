#!/usr/bin/env python3
"""Draws Ondrel's toolbar icons, program icon and picture into src/resources.

Usage: python3 make_images.py [resources folder]   (default: the folder above this script)

The generated files are committed; the build uses them as they are. Run this again after
changing a drawing. Only the standard library is needed.
"""

import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder free of caches

from raster import Canvas, arc, box, circle, hex_colour, mix, polygon, ring, stroke, union
from strokefont import text_shapes, text_width

# Palette shared by every drawing.
SLATE = hex_colour("#4a5868")
PAPER = hex_colour("#ffffff")
FOLD = hex_colour("#dfe5ec")
TEXT_LINE = hex_colour("#a3afbd")
DATA_BLUE = hex_colour("#2f7fd1")
DATA_BLUE_LIGHT = hex_colour("#9cc4ee")
RULE_GREEN = hex_colour("#2e9d5b")
TRAIN_ORANGE = hex_colour("#e8772e")
TEST_PURPLE = hex_colour("#8a56c2")
RUN_GREEN = hex_colour("#2f9e4f")
HELP_BLUE = hex_colour("#2a6fc9")
HELP_BLUE_DARK = hex_colour("#1d4f8e")
WHITE = hex_colour("#ffffff")
FOLDER_BACK = hex_colour("#dc9a2e")
FOLDER_LINE = hex_colour("#99661a")
FOLDER_FRONT_TOP = hex_colour("#fbd66b")
FOLDER_FRONT_BOTTOM = hex_colour("#efac35")
INK = hex_colour("#1f2933")

TOOLBAR_ICONS = [
    "start-wizard", "open-data-file", "open-rule-file", "show-data-file", "show-rule-file",
    "learning-parameters", "training-report", "training-rules", "testing-report",
    "start-learning", "start-testing", "about", "context-help", "help-topics",
]
TOOLBAR_SIZES = [16, 32, 64]
PROGRAM_ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def vertical(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, min(1.0, max(0.0, (y - y0) / (y1 - y0))))


class Icon:
    """Drawing helpers on a 32-unit grid; `line` is an outline at least one pixel wide."""

    def __init__(self, canvas):
        self.c = canvas
        self.line = max(1.0, 1.0 / canvas.scale)

    def fill(self, shape, paint, opacity=1.0):
        self.c.fill(shape, paint, opacity)

    def weight(self, width):
        """A stroke width that stays one pixel wide in the smallest sizes."""
        return max(width, self.line)

    def outlined(self, points, paint, outline):
        self.fill(polygon(points), paint)
        self.fill(stroke(points + [points[0]], self.line), outline)

    def paper(self, x0, y0, x1, y1, fold=5.0):
        outline = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
        self.outlined(outline, PAPER, SLATE)
        ear = [(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]
        self.fill(polygon(ear), FOLD)
        self.fill(stroke(ear, self.line), SLATE)

    def data_grid(self, x0, y0, columns, rows, cell=3.0, height=2.0, gap=1.0):
        for row in range(rows):
            for column in range(columns):
                x = x0 + column * (cell + gap)
                y = y0 + row * (height + gap)
                colour = DATA_BLUE if row == 0 else DATA_BLUE_LIGHT
                self.fill(box(x, y, x + cell, y + height), colour)

    def rule_rows(self, x0, y0, rows, spacing=4.0, length=14.0):
        for row in range(rows):
            y = y0 + row * spacing
            self.fill(stroke([(x0, y), (x0 + length * 0.38, y)], self.weight(1.6)), TEXT_LINE)
            ax = x0 + length * 0.5
            self.fill(polygon([(ax, y - 1.6), (ax + 2.2, y), (ax, y + 1.6)]), RULE_GREEN)
            self.fill(stroke([(ax + 3.4, y), (x0 + length, y)], self.weight(1.6)), RULE_GREEN)

    def text_lines(self, x0, y0, widths, spacing=3.0):
        for i, width in enumerate(widths):
            y = y0 + i * spacing
            self.fill(stroke([(x0, y), (x0 + width, y)], self.weight(1.4)), TEXT_LINE)

    def folder(self, contents):
        back = [(2.5, 7.5), (11.0, 7.5), (13.5, 10.5), (27.5, 10.5), (27.5, 27.5), (2.5, 27.5)]
        self.outlined(back, FOLDER_BACK, FOLDER_LINE)
        contents()
        front = [(6.5, 15.5), (30.5, 15.5), (27.5, 27.5), (2.5, 27.5)]
        self.outlined(front, vertical(FOLDER_FRONT_TOP, FOLDER_FRONT_BOTTOM, 15.5, 27.5),
                      FOLDER_LINE)

    def badge(self, colour, cx=23.5, cy=23.5, r=7.0):
        self.fill(circle(cx, cy, r + 1.0), WHITE)
        self.fill(circle(cx, cy, r), vertical(mix(colour, WHITE, 0.25), colour, cy - r, cy + r))

    def play_badge(self):
        self.badge(RUN_GREEN, 24.0, 24.0, 6.8)
        self.fill(polygon([(21.8, 20.2), (28.2, 24.0), (21.8, 27.8)]), WHITE)

    def question_mark(self, cx, cy, size, colour):
        """A question mark whose dot sits at (cx, cy + size)."""
        r = size * 0.42
        top = cy - size * 0.62
        curve = arc(cx, top, r, 160, -70, 24)
        end = curve[-1]
        stem_end = (cx, top + r + size * 0.45)
        weight = size * 0.3
        self.fill(stroke([curve + [(cx, end[1] + size * 0.12), stem_end]], weight), colour)
        self.fill(circle(cx, cy + size * 0.62, weight * 0.62), colour)


def star(cx, cy, outer, inner, points=4, turn=0.0):
    corners = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(turn + 180.0 * i / points) - math.pi / 2
        corners.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return polygon(corners)


# --- The toolbar icons -------------------------------------------------------------------------


def draw_open_data_file(icon):
    def sheet():
        icon.paper(6.5, 3.5, 24.5, 22.5, 4.0)
        icon.data_grid(9.0, 7.5, 3, 3, cell=3.6, height=1.8, gap=1.0)

    icon.folder(sheet)


def draw_open_rule_file(icon):
    def sheet():
        icon.paper(6.5, 3.5, 24.5, 22.5, 4.0)
        icon.rule_rows(9.0, 8.5, 2, 4.2, 12.5)

    icon.folder(sheet)


def pencil(icon):
    # Along the diagonal from the tip (13, 29) to the eraser end (29, 13).
    def at(t, offset):
        ux, uy = 1 / math.sqrt(2), -1 / math.sqrt(2)
        return (13.0 + ux * t - uy * offset, 29.0 + uy * t + ux * offset)

    length = 22.6
    body = [at(5.0, -2.4), at(length - 4.0, -2.4), at(length - 4.0, 2.4), at(5.0, 2.4)]
    icon.fill(polygon(body), hex_colour("#f2b233"))
    icon.fill(polygon([at(5.0, 0.0), at(length - 4.0, 0.0), at(length - 4.0, 2.4),
                       at(5.0, 2.4)]), hex_colour("#d98f1c"))
    eraser = [at(length - 4.0, -2.4), at(length - 0.5, -2.4), at(length - 0.5, 2.4),
              at(length - 4.0, 2.4)]
    icon.fill(polygon(eraser), hex_colour("#e98a9a"))
    icon.fill(polygon([at(0.0, 0.0), at(5.0, -2.4), at(5.0, 2.4)]), hex_colour("#f3d3a4"))
    icon.fill(polygon([at(0.0, 0.0), at(1.8, -0.86), at(1.8, 0.86)]), INK)
    icon.fill(stroke([at(0.0, 0.0), at(5.0, -2.4), at(length - 0.5, -2.4),
                      at(length - 0.5, 2.4), at(5.0, 2.4), at(0.0, 0.0)], icon.line), INK)


def draw_show_data_file(icon):
    icon.paper(4.5, 2.5, 23.5, 29.5, 5.0)
    icon.data_grid(7.0, 8.0, 3, 5, cell=3.6, height=2.0, gap=1.0)
    pencil(icon)


def magnifier(icon, cx=21.0, cy=20.0, r=5.2):
    icon.fill(stroke([(cx + r * 0.72, cy + r * 0.72), (29.5, 28.5)], 3.6), INK)
    icon.fill(circle(cx, cy, r), hex_colour("#d6e9fb", 0.85))
    icon.fill(ring(cx, cy, r, 2.0), INK)
    icon.fill(stroke(arc(cx, cy, r - 2.0, 100, 170, 8), 1.0), WHITE)


def draw_show_rule_file(icon):
    icon.paper(3.5, 2.5, 22.5, 29.5, 5.0)
    icon.rule_rows(6.0, 9.0, 4, 4.2, 13.5)
    magnifier(icon)


def draw_learning_parameters(icon):
    icon.fill(box(2.5, 4.5, 29.5, 27.5, 3.0), hex_colour("#eef2f6"))
    frame = box(2.5, 4.5, 29.5, 27.5, 3.0)
    icon.fill((lambda x, y: abs(frame[0](x, y)) - icon.line / 2, frame[1]), SLATE)
    for y, knob, colour in [(10.0, 19.0, DATA_BLUE), (16.0, 11.0, TRAIN_ORANGE),
                            (22.0, 22.0, RULE_GREEN)]:
        icon.fill(stroke([(7.0, y), (25.0, y)], icon.weight(1.6)), hex_colour("#8796a8"))
        icon.fill(stroke([(7.0, y), (knob, y)], icon.weight(1.6)), colour)
        icon.fill(circle(knob, y, 2.8), mix(colour, INK, 0.35))
        icon.fill(circle(knob, y, 2.0), colour)


def draw_training_report(icon):
    icon.paper(3.5, 2.5, 22.5, 28.5, 5.0)
    icon.text_lines(6.5, 8.0, [9.0, 12.0, 10.0, 12.0, 6.0], 3.2)
    icon.badge(TRAIN_ORANGE)
    for x, height in [(19.6, 3.5), (22.6, 7.0), (25.6, 5.0)]:
        icon.fill(box(x, 27.0 - height, x + 2.2, 27.0, 0.3), WHITE)


def draw_training_rules(icon):
    icon.paper(3.5, 2.5, 22.5, 28.5, 5.0)
    icon.rule_rows(6.0, 9.0, 3, 4.2, 13.5)
    icon.badge(TRAIN_ORANGE)
    icon.fill(star(23.5, 23.8, 5.2, 2.2, 5), WHITE)


def draw_testing_report(icon):
    icon.paper(3.5, 2.5, 22.5, 28.5, 5.0)
    icon.text_lines(6.5, 8.0, [9.0, 12.0, 10.0, 12.0, 6.0], 3.2)
    icon.badge(TEST_PURPLE)
    icon.fill(stroke([(20.0, 23.8), (22.6, 26.4), (27.2, 20.6)], 2.2), WHITE)


def draw_start_learning(icon):
    glass = union(circle(13.5, 11.5, 8.5),
                  polygon([(7.6, 16.0), (19.4, 16.0), (17.2, 21.5), (9.8, 21.5)]))
    glow = lambda x, y: mix(hex_colour("#fff3b0"), hex_colour("#f5b820"),
                            min(1.0, math.hypot(x - 11.5, y - 9.0) / 11.0))
    icon.fill(glass, glow)
    icon.fill((lambda x, y: abs(glass[0](x, y)) - icon.line / 2, glass[1]),
              hex_colour("#b38512"))
    icon.fill(stroke([(10.5, 21.5), (10.5, 15.0), (12.0, 12.5), (13.5, 15.0), (15.0, 12.5),
                      (16.5, 15.0), (16.5, 21.5)], 1.0), hex_colour("#c0661a"))
    for y0, y1, inset in [(21.5, 23.6, 0.0), (23.6, 25.7, 0.4), (25.7, 27.6, 1.6)]:
        icon.fill(box(9.8 + inset, y0, 17.2 - inset, y1, 0.8), hex_colour("#8a97a6"))
        icon.fill(stroke([(10.2 + inset, y1 - 0.1), (16.8 - inset, y1 - 0.1)], 0.6),
                  hex_colour("#5d6b7a"))
    icon.play_badge()


def draw_start_testing(icon):
    icon.fill(box(3.5, 4.5, 21.5, 29.5, 2.0), hex_colour("#a8764a"))
    icon.fill(box(5.5, 7.5, 19.5, 27.5, 0.5), PAPER)
    icon.fill(box(8.5, 2.5, 16.5, 7.5, 1.5), hex_colour("#8a97a6"))
    icon.fill(box(10.5, 3.5, 14.5, 5.0, 0.7), hex_colour("#5d6b7a"))
    for i in range(3):
        y = 12.0 + i * 4.6
        icon.fill(stroke([(7.2, y), (8.6, y + 1.4), (11.0, y - 1.4)], 1.4), TEST_PURPLE)
        icon.fill(stroke([(12.6, y), (17.6, y)], 1.4), TEXT_LINE)
    icon.play_badge()


def draw_start_wizard(icon):
    icon.fill(stroke([(4.5, 27.5), (19.5, 12.5)], 3.6), hex_colour("#3b4656"))
    icon.fill(stroke([(16.5, 15.5), (19.5, 12.5)], 3.6), WHITE)
    icon.fill((lambda x, y: abs(stroke([(4.5, 27.5), (19.5, 12.5)], 3.6)[0](x, y))
               - icon.line / 2, (2.0, 10.0, 22.0, 30.0)), INK)
    gold = hex_colour("#f5b820")
    icon.fill(star(24.0, 8.0, 6.5, 1.6), gold)
    icon.fill(star(27.5, 18.0, 3.6, 1.0), gold)
    icon.fill(star(14.0, 5.0, 3.2, 0.9), gold)
    icon.fill(circle(28.5, 2.8, 1.1), gold)


def draw_about(icon):
    icon.fill(circle(16.0, 16.0, 13.5), vertical(hex_colour("#5a9be6"), HELP_BLUE, 2.5, 29.5))
    icon.fill(ring(16.0, 16.0, 13.5, icon.line), HELP_BLUE_DARK)
    icon.fill(circle(16.0, 9.2, 2.2), WHITE)
    icon.fill(box(14.1, 13.2, 17.9, 24.8, 1.0), WHITE)


def draw_context_help(icon):
    icon.fill(circle(23.0, 9.0, 8.0), vertical(hex_colour("#5a9be6"), HELP_BLUE, 1.0, 17.0))
    icon.fill(ring(23.0, 9.0, 8.0, icon.line), HELP_BLUE_DARK)
    icon.question_mark(23.0, 8.6, 6.0, WHITE)
    pointer = [(3.5, 7.5), (3.5, 28.0), (8.4, 23.4), (11.8, 30.5), (15.2, 29.0), (11.8, 22.0),
               (18.2, 22.0)]
    icon.outlined(pointer, WHITE, INK)


def draw_help_topics(icon):
    icon.fill(box(8.5, 5.5, 27.5, 29.5, 1.0), PAPER)
    icon.fill(stroke([(8.5, 5.5), (27.5, 5.5), (27.5, 29.5), (8.5, 29.5)], icon.line), SLATE)
    for y in (26.5, 28.0):
        icon.fill(stroke([(10.0, y), (26.5, y)], 0.6), TEXT_LINE)
    icon.fill(box(4.5, 2.5, 25.5, 26.5, 2.0), vertical(hex_colour("#4f8fdc"), HELP_BLUE, 2.5,
                                                       26.5))
    icon.fill(box(4.5, 2.5, 8.5, 26.5, 2.0), HELP_BLUE_DARK)
    frame = box(4.5, 2.5, 25.5, 26.5, 2.0)
    icon.fill((lambda x, y: abs(frame[0](x, y)) - icon.line / 2, frame[1]), HELP_BLUE_DARK)
    icon.question_mark(17.0, 14.0, 7.0, WHITE)


# --- The program's emblem: a small rule tree on a blue tile ------------------------------------

EMBLEM_NODES = [(16.0, 9.0), (9.5, 17.5), (22.5, 17.5)]
EMBLEM_LEAVES = [((6.0, 25.0), RULE_GREEN), ((13.0, 25.0), TRAIN_ORANGE),
                 ((19.0, 25.0), RULE_GREEN), ((26.0, 25.0), TEST_PURPLE)]
EMBLEM_EDGES = [((16.0, 9.0), (9.5, 17.5)), ((16.0, 9.0), (22.5, 17.5)),
                ((9.5, 17.5), (6.0, 25.0)), ((9.5, 17.5), (13.0, 25.0)),
                ((22.5, 17.5), (19.0, 25.0)), ((22.5, 17.5), (26.0, 25.0))]
EMBLEM_TOP = "#3b8fe0"
EMBLEM_BOTTOM = "#1c4f96"


def draw_emblem(icon):
    tile = box(1.5, 1.5, 30.5, 30.5, 6.5)
    icon.fill(tile, vertical(hex_colour(EMBLEM_TOP), hex_colour(EMBLEM_BOTTOM), 1.5, 30.5))
    icon.fill((lambda x, y: abs(tile[0](x, y)) - icon.line / 2, tile[1]),
              hex_colour("#173f78"))
    for a, b in EMBLEM_EDGES:
        icon.fill(stroke([a, b], 1.6), hex_colour("#e6f0fb"))
    icon.fill(circle(*EMBLEM_NODES[0], 3.4), WHITE)
    for node in EMBLEM_NODES[1:]:
        icon.fill(circle(*node, 2.7), WHITE)
    for (x, y), colour in EMBLEM_LEAVES:
        icon.fill(box(x - 2.3, y - 2.3, x + 2.3, y + 2.3, 0.9), WHITE)
        icon.fill(box(x - 1.6, y - 1.6, x + 1.6, y + 1.6, 0.5), colour)


def emblem_svg():
    """The same emblem as a scalable image for icon themes."""
    def rgb(colour):
        return "#%02x%02x%02x" % tuple(round(c * 255) for c in colour[:3])

    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
        '  <defs><linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">'
        f'<stop offset="0" stop-color="{EMBLEM_TOP}"/>'
        f'<stop offset="1" stop-color="{EMBLEM_BOTTOM}"/></linearGradient></defs>',
        '  <rect x="1.5" y="1.5" width="29" height="29" rx="6.5" fill="url(#tile)" '
        'stroke="#173f78" stroke-width="1"/>',
    ]
    for (ax, ay), (bx, by) in EMBLEM_EDGES:
        parts.append(f'  <line x1="{ax}" y1="{ay}" x2="{bx}" y2="{by}" stroke="#e6f0fb" '
                     'stroke-width="1.6" stroke-linecap="round"/>')
    parts.append(f'  <circle cx="{EMBLEM_NODES[0][0]}" cy="{EMBLEM_NODES[0][1]}" r="3.4" '
                 'fill="#ffffff"/>')
    for x, y in EMBLEM_NODES[1:]:
        parts.append(f'  <circle cx="{x}" cy="{y}" r="2.7" fill="#ffffff"/>')
    for (x, y), colour in EMBLEM_LEAVES:
        parts.append(f'  <rect x="{x - 2.3:g}" y="{y - 2.3:g}" width="4.6" height="4.6" '
                     'rx="0.9" fill="#ffffff"/>')
        parts.append(f'  <rect x="{x - 1.6:g}" y="{y - 1.6:g}" width="3.2" height="3.2" '
                     f'rx="0.5" fill="{rgb(colour)}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


# --- The program's picture ----------------------------------------------------------------------


def draw_picture(canvas):
    """320 x 240: the emblem, the name, the version and a line on what the program does."""
    icon = Icon(canvas)
    background = vertical(hex_colour("#f7f9fc"), hex_colour("#dde6f1"), 0.0, 196.0)
    canvas.fill(box(0.0, 0.0, 320.0, 240.0), background)
    canvas.fill(circle(70.0, 98.0, 74.0), hex_colour("#ffffff"), opacity=0.55)

    # Faint data points behind the emblem: a hint of the examples rules are learned from.
    for i in range(26):
        x = 14.0 + (i * 53) % 118
        y = 30.0 + (i * 37) % 140
        colour = [DATA_BLUE, RULE_GREEN, TRAIN_ORANGE][i % 3]
        canvas.fill(circle(x, y, 2.2), colour, opacity=0.16)

    # A soft shadow under the tile, which is drawn at three times the icon's size.
    for spread, opacity in [(4.0, 0.05), (2.0, 0.07), (0.0, 0.09)]:
        canvas.fill(box(26.5 - spread, 38.5 - spread, 113.5 + spread, 125.5 + spread,
                        19.5 + spread), hex_colour("#0b2545"), opacity=opacity)
    emblem = Canvas(320, 240, 3.0)
    emblem_icon = Icon(emblem)
    emblem_icon.line = 1.0 / 3.0
    draw_emblem(emblem_icon)
    offset_x, offset_y = 22.0, 30.0
    for py in range(240):
        for px in range(320):
            sx, sy = px - int(offset_x), py - int(offset_y)
            if 0 <= sx < 320 and 0 <= sy < 240:
                r, g, b, a = emblem.pixels[sy * 320 + sx]
                if a > 0.0:
                    dst = canvas.pixels[py * 320 + px]
                    keep = 1.0 - a
                    dst[0] = r + dst[0] * keep
                    dst[1] = g + dst[1] * keep
                    dst[2] = b + dst[2] * keep
                    dst[3] = a + dst[3] * keep

    navy = hex_colour("#173a63")
    title_weight = 1.15
    left = 136.0
    # The title keeps the margin the emblem keeps on the left, and no more than its size.
    margin = 22.0
    title_size = min(34.0, (320.0 - margin - left) * 7.0 / text_width("Ondrel", 2.1))
    for shape in text_shapes("Ondrel", left, 92.0, title_size, title_weight, gap=2.1):
        icon.fill(shape, navy)
    width = text_width("Ondrel", 2.1) * title_size / 7.0
    icon.fill(stroke([(left, 110.0), (left + width, 110.0)], 1.5), TRAIN_ORANGE)
    for shape in text_shapes("Version 2.1", left + 1.0, 136.0, 12.5, 1.05, gap=1.9):
        icon.fill(shape, hex_colour("#4a5868"))

    band = vertical(hex_colour("#1f5597"), hex_colour("#173f78"), 196.0, 240.0)
    canvas.fill(box(0.0, 196.0, 320.0, 240.0), band)
    canvas.fill(box(0.0, 196.0, 320.0, 197.0), hex_colour("#3b8fe0"))
    line = "A front end for KOVA and PELTRIX"
    size, gap = 9.0, 1.9
    x = (320.0 - text_width(line, gap) * size / 7.0) / 2
    for shape in text_shapes(line, x, 222.0, size, 1.05, gap=gap):
        icon.fill(shape, hex_colour("#f1f6fc"))


DRAWINGS = {
    "start-wizard": draw_start_wizard,
    "open-data-file": draw_open_data_file,
    "open-rule-file": draw_open_rule_file,
    "show-data-file": draw_show_data_file,
    "show-rule-file": draw_show_rule_file,
    "learning-parameters": draw_learning_parameters,
    "training-report": draw_training_report,
    "training-rules": draw_training_rules,
    "testing-report": draw_testing_report,
    "start-learning": draw_start_learning,
    "start-testing": draw_start_testing,
    "about": draw_about,
    "context-help": draw_context_help,
    "help-topics": draw_help_topics,
    "ondrel": draw_emblem,
}


def icon_path(root, name, size):
    if size == 32:
        return os.path.join(root, "icons", name + ".png")
    return os.path.join(root, "icons", f"{size}x{size}", name + ".png")


def render_icon(root, name, size):
    canvas = Canvas(size, size, size / 32.0)
    DRAWINGS[name](Icon(canvas))
    path = icon_path(root, name, size)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    canvas.write_png(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
    only = set(sys.argv[2:])
    for name in TOOLBAR_ICONS:
        if not only or name in only:
            for size in TOOLBAR_SIZES:
                render_icon(root, name, size)
    if not only or "ondrel" in only:
        for size in PROGRAM_ICON_SIZES:
            render_icon(root, "ondrel", size)
        os.makedirs(os.path.join(root, "icons", "scalable"), exist_ok=True)
        with open(os.path.join(root, "icons", "scalable", "ondrel.svg"), "w") as f:
            f.write(emblem_svg())
    if not only or "picture" in only:
        picture = Canvas(320, 240, 1.0)
        draw_picture(picture)
        os.makedirs(os.path.join(root, "images"), exist_ok=True)
        picture.write_bmp(os.path.join(root, "images", "ondrel.bmp"))
        picture.write_png(os.path.join(root, "images", "ondrel.png"))


if __name__ == "__main__":
    main()
