"""A small anti-aliased rasteriser, PNG and BMP writers, using only the standard library.

Shapes are signed distance functions in design units (negative inside); a canvas renders
them at a scale, taking the coverage of a pixel from the distance at its centre. That gives
smooth edges at every size without supersampling.
"""

import math
import struct
import zlib


def clamp(value, low=0.0, high=1.0):
    return low if value < low else high if value > high else value


def hex_colour(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255, int(text[2:4], 16) / 255, int(text[4:6], 16) / 255, alpha)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# --- Shapes: each is (distance function, bounding box in design units) ----------------------


def circle(cx, cy, r):
    return (lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r, width):
    half = width / 2
    return (lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half,
            (cx - r - half, cy - r - half, cx + r + half, cy + r + half))


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return (distance, (x0, y0, x1, y1))


def polygon(points):
    count = len(points)

    def distance(x, y):
        best = float("inf")
        inside = False
        for i in range(count):
            ax, ay = points[i]
            bx, by = points[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            length = ex * ex + ey * ey
            t = clamp((wx * ex + wy * ey) / length) if length else 0.0
            dx, dy = wx - ex * t, wy - ey * t
            best = min(best, dx * dx + dy * dy)
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -math.sqrt(best) if inside else math.sqrt(best)

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (distance, (min(xs), min(ys), max(xs), max(ys)))


def segment_distance(x, y, segment):
    ax, ay, ex, ey, length = segment
    wx, wy = x - ax, y - ay
    t = clamp((wx * ex + wy * ey) / length) if length else 0.0
    return math.hypot(wx - ex * t, wy - ey * t)


def make_segments(polylines):
    segments = []
    for line in polylines:
        if len(line) == 1:
            line = [line[0], line[0]]
        for (ax, ay), (bx, by) in zip(line, line[1:]):
            ex, ey = bx - ax, by - ay
            segments.append((ax, ay, ex, ey, ex * ex + ey * ey))
    return segments


def stroke(polylines, width):
    """Round-capped strokes along one or more polylines (a single point makes a dot)."""
    if polylines and isinstance(polylines[0][0], (int, float)):
        polylines = [polylines]
    segments = make_segments(polylines)
    half = width / 2

    def distance(x, y):
        return min(segment_distance(x, y, s) for s in segments) - half

    xs = [p[0] for line in polylines for p in line]
    ys = [p[1] for line in polylines for p in line]
    return (distance, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half))


def arc(cx, cy, r, start, end, steps=None):
    """Points on an arc; angles in degrees, counter-clockwise on screen (y grows downwards)."""
    if steps is None:
        steps = max(4, int(abs(end - start) / 6))
    points = []
    for i in range(steps + 1):
        a = math.radians(start + (end - start) * i / steps)
        points.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return points


def spline(points, steps=8):
    """A Catmull-Rom curve through the points."""
    result = []
    padded = [points[0]] + list(points) + [points[-1]]
    for i in range(1, len(padded) - 2):
        p0, p1, p2, p3 = padded[i - 1], padded[i], padded[i + 1], padded[i + 2]
        for step in range(steps):
            t = step / steps
            t2, t3 = t * t, t * t * t
            result.append(tuple(
                0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2
                       + (-a + 3 * b - 3 * c + d) * t3)
                for a, b, c, d in zip(p0, p1, p2, p3)))
    result.append(points[-1])
    return result


def union(*shapes):
    functions = [s[0] for s in shapes]
    boxes = [s[1] for s in shapes]
    return (lambda x, y: min(f(x, y) for f in functions),
            (min(b[0] for b in boxes), min(b[1] for b in boxes),
             max(b[2] for b in boxes), max(b[3] for b in boxes)))


def subtract(shape, cut):
    f, g = shape[0], cut[0]
    return (lambda x, y: max(f(x, y), -g(x, y)), shape[1])


def intersect(shape, other):
    f, g = shape[0], other[0]
    return (lambda x, y: max(f(x, y), g(x, y)), shape[1])


def transformed(shape, dx=0.0, dy=0.0, scale=1.0):
    f, (x0, y0, x1, y1) = shape
    return (lambda x, y: f((x - dx) / scale, (y - dy) / scale) * scale,
            (x0 * scale + dx, y0 * scale + dy, x1 * scale + dx, y1 * scale + dy))


# --- Canvas ----------------------------------------------------------------------------------


class Canvas:
    """Premultiplied RGBA pixels; shapes are given in design units and drawn at `scale`."""

    def __init__(self, width, height, scale=1.0):
        self.width = width
        self.height = height
        self.scale = scale
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, shape, paint, opacity=1.0, margin=1.0):
        """Paints the shape with a colour or with a function of the design position."""
        distance, (x0, y0, x1, y1) = shape
        s = self.scale
        px0 = max(0, int(math.floor(x0 * s - margin)))
        py0 = max(0, int(math.floor(y0 * s - margin)))
        px1 = min(self.width, int(math.ceil(x1 * s + margin)))
        py1 = min(self.height, int(math.ceil(y1 * s + margin)))
        constant = not callable(paint)
        for py in range(py0, py1):
            y = (py + 0.5) / s
            row = py * self.width
            for px in range(px0, px1):
                x = (px + 0.5) / s
                coverage = clamp(0.5 - distance(x, y) * s)
                if coverage <= 0.0:
                    continue
                r, g, b, a = paint if constant else paint(x, y)
                alpha = a * coverage * opacity
                dst = self.pixels[row + px]
                keep = 1.0 - alpha
                dst[0] = r * alpha + dst[0] * keep
                dst[1] = g * alpha + dst[1] * keep
                dst[2] = b * alpha + dst[2] * keep
                dst[3] = alpha + dst[3] * keep

    def rgba_bytes(self):
        out = bytearray()
        for r, g, b, a in self.pixels:
            if a > 0.0:
                out += bytes((round(clamp(r / a) * 255), round(clamp(g / a) * 255),
                              round(clamp(b / a) * 255), round(clamp(a) * 255)))
            else:
                out += b"\0\0\0\0"
        return bytes(out)

    def write_png(self, path):
        raw = self.rgba_bytes()
        stride = self.width * 4
        scanlines = b"".join(b"\0" + raw[y * stride:(y + 1) * stride] for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                    + chunk(b"IDAT", zlib.compress(scanlines, 9)) + chunk(b"IEND", b""))

    def write_bmp(self, path):
        """An uncompressed, bottom-up, 24-bit BMP; transparent parts come out black."""
        row_size = (self.width * 3 + 3) & ~3
        image_size = row_size * self.height
        data = bytearray()
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for x in range(self.width):
                r, g, b, _ = self.pixels[y * self.width + x]
                row += bytes((round(clamp(b) * 255), round(clamp(g) * 255),
                              round(clamp(r) * 255)))
            row += b"\0" * (row_size - len(row))
            data += row
        file_header = struct.pack("<2sIHHI", b"BM", 14 + 40 + image_size, 0, 0, 14 + 40)
        info_header = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0,
                                  image_size, 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(file_header + info_header + bytes(data))
