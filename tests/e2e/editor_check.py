#!/usr/bin/env python3
"""What the editor should show and write, worked out independently of it,
and the checks that compare it with real screenshots and files.

Pictures are decoded here (PNG with zlib, BMP by hand), tiles are cut and
previews enlarged the way the editor does it, and the map view is rebuilt
from a list of operations:

  map:FILE        the canvas rebuilt from a map file (tile 0, cell composed on top)
  paint:C,R,T     cell (C, R) drawn afresh with tile T (tile 0, T on top), as painting draws it
  draw:C,R,T      the same, as undo draws it

Commands (run with --help for the options):

  expect     takes screenshots until they show what is expected, or times out
  doubled    takes screenshots until a scale-2 client area doubles a scale-1 shot
  mapfile    writes a map file: a pattern, single cells, bad headers
  checkmap   decodes a saved map file and compares it with the operations
  checkexport compares a text export with the layout for the operations
"""
import argparse
import os
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import read_ppm  # noqa: E402

TILE = 32
COLUMNS, ROWS = 64, 81
CELLS = COLUMNS * ROWS
VIEW_X, VIEW_Y, VIEW_W, VIEW_H = 50, 50, 594, 668
PREVIEW_X, PREVIEW_Y, PREVIEW = 700, 50, 100
TEXT_RECT = (700, 170, 800, 250)
# The caption's two lines (label and number) and, below them, the status line.
CAPTION_BOTTOM = 205
STATUS_TOP, STATUS_BOTTOM = 210, 226
CLIENT_W, CLIENT_H = 1024, 768
# A refused tileset reload: a strip along the view's bottom, framed in the
# highlight colour on a dark red backdrop; the view is compared above it.
STRIP_ROWS = 40
STRIP_FRAME, STRIP_BACKDROP = bytes((255, 220, 0)), bytes((70, 24, 20))


# --- Pictures --------------------------------------------------------------

def decode_png(path):
    """Width, height and top-down rows of RGBA bytes of an 8-bit RGBA,
    non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s: not a PNG file" % path)
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        raise SystemExit("%s: only 8-bit RGBA without interlacing is read here" % path)
    raw = zlib.decompress(b"".join(idat))
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(4, stride):
                line[i] = (line[i] + line[i - 4]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - 4] if i >= 4 else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - 4] if i >= 4 else 0
                b = prev[i]
                c = prev[i - 4] if i >= 4 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        elif kind != 0:
            raise SystemExit("%s: unknown filter %d" % (path, kind))
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def decode_bmp(path):
    """Top-down rows of RGB bytes of a 32- or 24-bit uncompressed BMP."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise SystemExit("%s: not a BMP file" % path)
    offset = struct.unpack("<I", data[10:14])[0]
    width, height, _, bits, compression = struct.unpack("<iiHHI", data[18:34])
    if bits not in (24, 32) or compression not in (0, 3):
        raise SystemExit("%s: only uncompressed 24/32-bit BMP is read here" % path)
    step = bits // 8
    stride = (width * step + 3) & ~3
    rows = []
    for y in range(abs(height)):
        line = y if height < 0 else abs(height) - 1 - y
        src = data[offset + line * stride:offset + line * stride + width * step]
        out = bytearray(width * 3)
        out[0::3] = src[2::step]
        out[1::3] = src[1::step]
        out[2::3] = src[0::step]
        rows.append(bytes(out))
    return width, abs(height), rows


def blend_byte(d, s, a):
    # The palette's per-pixel alpha rule; Python's >> floors like an arithmetic shift.
    return d + (((s - d) * a + 255) >> 8)


def over_pixel(under, top):
    """A map cell's composition: straight-alpha source-over, out alpha
    a + d_a(255 - a)/255, colours weighted by a * 255 and d_a(255 - a), each
    rounded to nearest, halves up (in integers)."""
    a = top[3]
    below = under[3] * (255 - a)
    weight = a * 255 + below
    if weight == 0:
        return list(under)
    colours = [(2 * (top[k] * a * 255 + under[k] * below) + weight) // (2 * weight) for k in range(3)]
    return colours + [(2 * weight + 255) // 510]


def cut_tiles(png_path):
    """Each 32 x 32 square as it is: lists of RGBA ints, top-down, row by row."""
    width, height, rows = decode_png(png_path)
    tiles = []
    for ty in range(height // TILE):
        for tx in range(width // TILE):
            px = []
            for y in range(TILE):
                line = rows[ty * TILE + y]
                px.extend(line[tx * TILE * 4:(tx + 1) * TILE * 4])
            tiles.append(px)
    return tiles


def weighted(tile):
    """The tile blended onto all-zero pixels, as its preview is made from it."""
    return [blend_byte(0, tile[i + k], tile[i + 3]) for i in range(0, len(tile), 4) for k in range(4)]


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def bilinear_preview(tile, size=PREVIEW):
    """The 32 x 32 tile enlarged bilinearly the editor's way, worked out on
    bottom-up lines as its images keep them. Returns top-down RGB rows."""
    w = h = TILE
    # Bottom-up source lines: line n is picture row h - 1 - n.
    def src(line, column, k):
        return tile[((h - 1 - line) * w + column) * 4 + k]

    x_ratio = f32(w / size)
    y_ratio = f32(h / size)
    columns = []
    for j in range(size):
        sx = f32((j + 0.5) * x_ratio - 0.5)
        if sx < 0:
            sx = 0.0
        x0 = int(sx)
        if x0 >= w - 1:
            x0 = w - 1
            x1 = x0
        else:
            x1 = x0 + 1
        fx = f32(sx - x0)
        gx = f32(1 - fx)
        columns.append((x0, x1, fx, gx))
    lines = []
    for i in range(size):
        sy = f32((i + 0.5) * y_ratio - 0.5)
        if sy < 0:
            sy = 0.0
        y0 = int(sy)
        if y0 >= h:
            y0 = h - 1
        fy = f32(sy - y0)
        gy = f32(1 - fy)
        line_a = y0
        line_b = y0 + 1 if y0 != h - 1 else y0
        out = bytearray(size * 3)
        for j, (x0, x1, fx, gx) in enumerate(columns):
            w_a0 = f32(gy * gx)
            w_b0 = f32(fy * gx)
            w_a1 = f32(gy * fx)
            w_b1 = f32(fy * fx)
            for k in range(3):
                v = float(int(src(line_a, x0, k) * w_a0))
                v = v + src(line_b, x0, k) * w_b0
                v = v + src(line_a, x1, k) * w_a1
                v = v + src(line_b, x1, k) * w_b1
                out[j * 3 + k] = int(v)
        lines.append(bytes(out))
    # lines[i] is bottom-up line i: the picture's row size - 1 - i.
    return lines[::-1]


def rgb_rows(px):
    rows = []
    for y in range(TILE):
        out = bytearray(TILE * 3)
        seg = px[y * TILE * 4:(y + 1) * TILE * 4]
        out[0::3] = bytes(seg[0::4])
        out[1::3] = bytes(seg[1::4])
        out[2::3] = bytes(seg[2::4])
        rows.append(bytes(out))
    return rows


# --- The map and the canvas ------------------------------------------------

def read_map(path):
    """Version, blockInfo, dataSize and the cells of a map file (None for the
    cells when the file does not hold all of them)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12:
        return None, None, None, None, len(data)
    version, = struct.unpack("<I", data[0:4])
    block = tuple(data[4:8])
    size, = struct.unpack("<I", data[8:12])
    cells = None
    if len(data) >= 12 + CELLS * 4:
        cells = list(struct.unpack("<%di" % CELLS, data[12:12 + CELLS * 4]))
    return version, block, size, cells, len(data)


def parse_ops(text):
    ops = []
    for item in filter(None, (text or "").split(";")):
        kind, _, arg = item.partition(":")
        if kind == "map":
            ops.append(("map", arg))
        elif kind in ("paint", "draw"):
            c, r, t = (int(v) for v in arg.split(","))
            ops.append((kind, c, r, t))
        else:
            raise SystemExit("unknown operation %r" % item)
    return ops


class Canvas:
    """The cell grid and what each cell of the map canvas shows."""

    def __init__(self, tiles):
        self.tiles = tiles
        self.cells = [0] * CELLS
        self.special = {}   # (c, r) -> RGBA ints, or None where the picture is not ours to say
        self.rows = {}      # cache of RGB rows per cell picture

    def names_tile(self, number):
        return 0 <= number < len(self.tiles)

    def rebuild(self):
        self.special = {}
        over_ground = {}  # one picture per tile number, shared by its cells
        for c in range(COLUMNS):
            for r in range(ROWS):
                n = self.cells[c * ROWS + r]
                if n == 0:
                    continue
                if not self.names_tile(n):
                    self.special[(c, r)] = None
                    continue
                if n not in over_ground:
                    over_ground[n] = self.over(self.tiles[0], self.tiles[n])
                self.special[(c, r)] = over_ground[n]

    def over(self, under, top):
        out = []
        for i in range(0, len(under), 4):
            out.extend(over_pixel(under[i:i + 4], top[i:i + 4]))
        return out

    def apply(self, ops):
        for op in ops:
            if op[0] == "map":
                version, _, size, cells, _ = read_map(op[1])
                if version != 1 or size != CELLS * 4 or cells is None:
                    raise SystemExit("%s: not a valid map file" % op[1])
                self.cells = cells
                self.rebuild()
            else:
                _, c, r, t = op
                self.cells[c * ROWS + r] = t
                if t == 0:
                    self.special.pop((c, r), None)
                else:
                    self.special[(c, r)] = self.over(self.tiles[0], self.tiles[t]) if self.names_tile(t) else None
        self.rows = {}

    def cell_rows(self, c, r):
        px = self.special.get((c, r), self.tiles[0])
        if px is None:
            return None
        key = id(px)
        if key not in self.rows:
            self.rows[key] = rgb_rows(px)
        return self.rows[key]

    def view_rows(self, scroll_x, scroll_y):
        """Expected RGB rows of the view and, per row, the column ranges
        nobody can predict."""
        rows, unknown = [], []
        c_first = scroll_x // TILE
        c_last = (scroll_x + VIEW_W - 1) // TILE
        for y in range(VIEW_H):
            cy = scroll_y + y
            r, ty = cy // TILE, cy % TILE
            parts, holes = [], []
            for c in range(c_first, c_last + 1):
                x0 = max(c * TILE, scroll_x)
                x1 = min(c * TILE + TILE, scroll_x + VIEW_W)
                cell = self.cell_rows(c, r)
                if cell is None:
                    holes.append((x0 - scroll_x, x1 - scroll_x))
                    parts.append(b"\0\0\0" * (x1 - x0))
                else:
                    parts.append(cell[ty][(x0 - c * TILE) * 3:(x1 - c * TILE) * 3])
            rows.append(b"".join(parts))
            unknown.append(holes)
        return rows, unknown


# --- Screenshot checks -----------------------------------------------------

class Shot:
    def __init__(self, path, win_x, win_y, client_w=CLIENT_W, client_h=CLIENT_H):
        self.path = path
        self.width, self.height, self.pixels = read_ppm(path)
        self.wx, self.wy = win_x, win_y
        if win_x < 0 or win_y < 0 or win_x + client_w > self.width or win_y + client_h > self.height:
            raise SystemExit("the client area at %d,%d does not lie inside the %dx%d shot"
                             % (win_x, win_y, self.width, self.height))

    def row(self, x, y, w):
        """RGB bytes of client pixels x .. x + w - 1 on client row y."""
        start = ((self.wy + y) * self.width + self.wx + x) * 3
        return self.pixels[start:start + w * 3]

    def pixel(self, x, y):
        return self.row(x, y, 1)


def first_differences(seen, want, limit=1):
    out = []
    for i in range(0, min(len(seen), len(want)), 3):
        if seen[i:i + 3] != want[i:i + 3]:
            out.append(i // 3)
            if len(out) >= limit:
                break
    return out


def count_differences(seen, want, skip=()):
    """Pixels that differ, leaving out the column ranges in skip."""
    n, x = 0, 0
    w = len(want) // 3
    for a, b in sorted(skip) + [(w, w)]:
        if a > x and seen[x * 3:a * 3] != want[x * 3:a * 3]:
            for i in range(x * 3, a * 3, 3):
                if seen[i:i + 3] != want[i:i + 3]:
                    n += 1
        x = max(x, b)
    return n


def check_area(shot, want_rows, x, y, what, skips=None, describe=None):
    """Client area at (x, y) against expected RGB rows; None or a complaint."""
    bad, first = 0, None
    for dy, want in enumerate(want_rows):
        w = len(want) // 3
        seen = shot.row(x, y + dy, w)
        if seen == want:
            continue
        skip = skips[dy] if skips else ()
        n = count_differences(seen, want, skip)
        if n and first is None:
            for dx in first_differences(seen, want, w):
                if not any(a <= dx < b for a, b in skip):
                    first = (dx, dy, want[dx * 3:dx * 3 + 3].hex(), seen[dx * 3:dx * 3 + 3].hex())
                    break
        bad += n
    if not bad:
        return None
    dx, dy, want, seen = first
    where = describe(dx, dy) if describe else ""
    return ("%s: %d pixels differ; first at client (%d, %d)%s: expected %s, saw %s"
            % (what, bad, x + dx, y + dy, where, want, seen))


def cursor_outline_only(shot, want_rows, unknown, left, top, origin_x, origin_y, size):
    """Whether the area at client (left, top) differs from the expected rows
    only by the outline of the cell under the pointer: a white ring one
    pixel wide on the cell's edge with a black one inside it, on one cell.
    The area's first pixel is (origin_x, origin_y) of the zoomed canvas,
    where cells are size pixels square."""
    cell = None
    for dy, want in enumerate(want_rows):
        w = len(want) // 3
        seen = shot.row(left, top + dy, w)
        if seen == want:
            continue
        for dx in range(w):
            i = dx * 3
            if seen[i:i + 3] == want[i:i + 3] or any(a <= dx < b for a, b in unknown[dy]):
                continue
            cx, cy = origin_x + dx, origin_y + dy
            here = (cx // size, cy // size)
            if cell is None:
                cell = here
            if here != cell:
                return False
            u, v = cx % size, cy % size
            if min(u, v, size - 1 - u, size - 1 - v) == 0:
                expected = b"\xff\xff\xff"
            elif min(u, v, size - 1 - u, size - 1 - v) == 1:
                expected = b"\0\0\0"
            else:
                return False
            if seen[i:i + 3] != expected:
                return False
    return True


def doubled(rows, unknown, scroll_x, scroll_y):
    """The view at zoom 2 from scroll (scroll_x, scroll_y) of the zoomed
    canvas, out of the zoom-1 view rows and holes from scroll (scroll_x // 2,
    scroll_y // 2): every canvas pixel a 2 x 2 square."""
    out, holes = [], []
    for dy in range(VIEW_H):
        line = (scroll_y + dy) // 2 - scroll_y // 2
        src = rows[line]
        row = bytearray(VIEW_W * 3)
        hole = []
        for dx in range(VIEW_W):
            x = (scroll_x + dx) // 2 - scroll_x // 2
            row[dx * 3:dx * 3 + 3] = src[x * 3:x * 3 + 3]
            if any(a <= x < b for a, b in unknown[line]):
                hole.append((dx, dx + 1))
        out.append(bytes(row))
        holes.append(hole)
    return out, holes


def box_filtered(path, n):
    """RGB rows of a canvas picture (PNG) shrunk n times: each pixel the
    mean of an n x n block per channel, rounded to nearest, halves up."""
    width, height, rows = decode_png(path)
    out = []
    for y in range(0, height - n + 1, n):
        block = rows[y:y + n]
        line = bytearray((width // n) * 3)
        for k in range(3):
            columns = [sum(v) for v in zip(*(r[k::4] for r in block))]
            sums = [sum(v) for v in zip(*(columns[i::n] for i in range(n)))]
            line[k::3] = bytes((v + n * n // 2) // (n * n) for v in sums)
        out.append(bytes(line))
    return out


def whole_map_complaint(shot, want):
    """The map shrunk to want's size, centred in the view (the pointer's cell
    may be outlined), and one plain colour around it."""
    h, w = len(want), len(want[0]) // 3
    left, top = VIEW_X + (VIEW_W - w) // 2, VIEW_Y + (VIEW_H - h) // 2
    size = w // COLUMNS
    complaint = check_area(shot, want, left, top, "the whole map at (%d, %d)" % (left, top), describe=lambda dx, dy: (
        " = cell (%d, %d)" % (dx // size, dy // size)))
    if complaint and cursor_outline_only(shot, want, [()] * h, left, top, 0, 0, size):
        complaint = None
    backdrop = shot.pixel(VIEW_X, VIEW_Y)
    other = 0
    for y in range(VIEW_Y, VIEW_Y + VIEW_H):
        seen = shot.row(VIEW_X, y, VIEW_W)
        a, b = (left - VIEW_X, left - VIEW_X + w) if top <= y < top + h else (VIEW_W, VIEW_W)
        for part in (seen[:a * 3], seen[b * 3:]):
            if part != backdrop * (len(part) // 3):
                other += sum(1 for i in range(0, len(part), 3) if part[i:i + 3] != backdrop)
    if other:
        around = "around the whole map: %d pixels differ from the backdrop %s at the view's top-left" % (
            other, backdrop.hex())
        complaint = complaint + "; " + around if complaint else around
    return complaint


def with_grid(rows, scroll_x, scroll_y):
    """The view's rows with the grid over them: one-pixel lines on the
    cells' left and top edges, each pixel pushed away from middle grey
    (luma (3 red + 6 green + blue) / 10 of 128 or more halved, below that
    half way to white)."""
    def contrast(px):
        r, g, b = px
        if (3 * r + 6 * g + b) // 10 >= 128:
            return bytes((r // 2, g // 2, b // 2))
        return bytes((r + (255 - r) // 2, g + (255 - g) // 2, b + (255 - b) // 2))

    out = []
    for dy, row in enumerate(rows):
        row = bytearray(row)
        w = len(row) // 3
        for dx in range(w):
            if (scroll_x + dx) % TILE == 0 or (scroll_y + dy) % TILE == 0:
                row[dx * 3:dx * 3 + 3] = contrast(row[dx * 3:dx * 3 + 3])
        out.append(bytes(row))
    return out


def outline_complaint(shot, column, row, scroll_x, scroll_y):
    """The cell's visible edge pixels are white, the ring inside them black."""
    left, top = VIEW_X + column * TILE - scroll_x, VIEW_Y + row * TILE - scroll_y
    for v in range(TILE):
        for u in range(TILE):
            x, y = left + u, top + v
            if not (VIEW_X <= x < VIEW_X + VIEW_W and VIEW_Y <= y < VIEW_Y + VIEW_H):
                continue
            ring = min(u, v, TILE - 1 - u, TILE - 1 - v)
            if ring > 1:
                continue
            want = b"\xff\xff\xff" if ring == 0 else b"\0\0\0"
            seen = shot.pixel(x, y)
            if seen != want:
                return "outline of cell (%d, %d): expected %s at client (%d, %d), saw %s" % (
                    column, row, want.hex(), x, y, seen.hex())
    return None


def background_complaint(shot, background):
    """Everything outside the view, the preview and the caption is background."""
    holes = [(VIEW_X, VIEW_Y, VIEW_X + VIEW_W, VIEW_Y + VIEW_H),
             (PREVIEW_X, PREVIEW_Y, PREVIEW_X + PREVIEW, PREVIEW_Y + PREVIEW),
             TEXT_RECT]
    bad, first = 0, None
    for y in range(CLIENT_H):
        want = background[y]
        seen = shot.row(0, y, CLIENT_W)
        if seen == want:
            continue
        skip = [(l, r) for l, t, r, b in holes if t <= y < b]
        n = count_differences(seen, want, skip)
        if n and first is None:
            for x in first_differences(seen, want, CLIENT_W):
                if not any(a <= x < b for a, b in skip):
                    first = (x, y, want[x * 3:x * 3 + 3].hex(), seen[x * 3:x * 3 + 3].hex())
                    break
        bad += n
    if not bad:
        return None
    return ("background: %d pixels outside the view, preview and caption differ from "
            "images/UIBackground.bmp; first at client (%d, %d): expected %s, saw %s" % ((bad,) + first))


def luminance(rgb):
    return (rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114) // 1000


def label_complaint(shot, background):
    """Dark glyph strokes on the caption's top line: the label starts at the
    left edge, the number ends at the right edge (x 800)."""
    left, top, right, bottom = TEXT_RECT[0], TEXT_RECT[1], TEXT_RECT[2], TEXT_RECT[1] + 20
    dark, xs = 0, []
    for y in range(top, bottom):
        seen = shot.row(left, y, right - left)
        want = background[y][left * 3:right * 3]
        for i in range(0, len(seen), 3):
            if seen[i:i + 3] != want[i:i + 3] and luminance(seen[i:i + 3]) + 60 < luminance(want[i:i + 3]):
                dark += 1
                xs.append(left + i // 3)
    if dark < 40:
        return "caption: expected dark glyph strokes in (700,170)-(800,190), saw %d dark pixels" % dark
    if min(xs) > left + 4:
        return "caption: expected the label to start at x 700, its first stroke is at x %d" % min(xs)
    if max(xs) < right - 6 or max(xs) >= right:
        return "caption: expected the number to end at x 800, its last stroke is at x %d" % max(xs)
    return None


PALETTE_GAP, PALETTE_PITCH = 2, 34
PALETTE_BACKDROP = (28, 28, 34)


def palette_complaint(shot, tiles, columns):
    """Each tile of the tileset at full size in the palette over the view,
    blended over the dark backdrop."""
    bad, first = 0, None
    for n, tile in enumerate(tiles):
        x0 = VIEW_X + PALETTE_GAP + (n % columns) * PALETTE_PITCH
        y0 = VIEW_Y + PALETTE_GAP + (n // columns) * PALETTE_PITCH
        for y in range(TILE):
            want = bytearray(TILE * 3)
            for x in range(TILE):
                px = tile[(y * TILE + x) * 4:(y * TILE + x) * 4 + 4]
                for k in range(3):
                    want[x * 3 + k] = blend_byte(PALETTE_BACKDROP[k], px[k], px[3])
            seen = shot.row(x0, y0 + y, TILE)
            if seen != bytes(want):
                n_bad = count_differences(seen, bytes(want))
                bad += n_bad
                if first is None:
                    first = (n, x0, y0 + y)
    if not bad:
        return None
    return "palette: %d pixels differ from the tiles over the backdrop; first in tile %d, row at (%d, %d)" % (
        (bad,) + first)


def dark_columns(shot, background, top, bottom):
    """Client columns of TEXT_RECT with glyph strokes between the rows."""
    left, _, right, _ = TEXT_RECT
    cols = set()
    for y in range(top, bottom):
        seen = shot.row(left, y, right - left)
        want = background[y][left * 3:right * 3]
        for i in range(0, len(seen), 3):
            if seen[i:i + 3] != want[i:i + 3] and luminance(seen[i:i + 3]) + 60 < luminance(want[i:i + 3]):
                cols.add(left + i // 3)
    return cols


def separated_complaint(shot, background, ref):
    """The label and the number on the caption's top line are apart. The
    columns from the left edge up to the first one that differs from ref
    (the same label beside another number) hold the label; the number's
    first stroke column must come at least two stroke-free columns after
    the label's last, and the number must end at the box's right edge."""
    left, top, right, _ = TEXT_RECT
    bottom = top + 16
    cols = dark_columns(shot, background, top, bottom)
    if not cols:
        return "caption: no glyph strokes on its top line"
    differ = right
    for x in range(left, right):
        if any(shot.pixel(x, y) != ref.pixel(x, y) for y in range(top, bottom)):
            differ = x
            break
    label = [x for x in cols if x < differ]
    number = [x for x in cols if x >= differ]
    if not label or not number:
        return "caption: cannot tell label (before x %d) from number" % differ
    if max(cols) < right - 6:
        return "caption: the number does not end at x 800 (last stroke at %d)" % max(cols)
    if min(number) - max(label) - 1 < 2:
        return ("caption: label and number touch: the label's last stroke at x %d, the number's first at x %d"
                % (max(label), min(number)))
    return None


def text_rows(shot):
    """The caption's rows (not the status line, which follows the file)."""
    l, t, r, _ = TEXT_RECT
    return [shot.row(l, y, r - l) for y in range(t, CAPTION_BOTTOM)]


# --- expect ----------------------------------------------------------------

def cmd_expect(args):
    tiles = cut_tiles(os.path.join(args.assets, "tiles", "worldtile.png"))
    background = None
    if args.background or args.label or args.caption_separated or args.status_unlike:
        _, _, background = decode_bmp(os.path.join(args.assets, "images", "UIBackground.bmp"))
    checks = []
    if args.view is not None:
        sx, sy = (int(v) for v in args.view.split(","))
        canvas = Canvas(tiles)
        canvas.apply(parse_ops(args.ops))
        if args.zoom == 2:
            want, unknown = doubled(*canvas.view_rows(sx // 2, sy // 2), sx, sy)
        else:
            want, unknown = canvas.view_rows(sx, sy)
        if args.grid:
            want = with_grid(want, sx, sy)
        if args.problem_strip:
            want, unknown = want[:VIEW_H - STRIP_ROWS], unknown[:VIEW_H - STRIP_ROWS]

        def describe(dx, dy, sx=sx, sy=sy):
            cx, cy = (sx + dx) // args.zoom, (sy + dy) // args.zoom
            return " = canvas (%d, %d), cell (%d, %d) holding %d" % (
                cx, cy, cx // TILE, cy // TILE, canvas.cells[(cx // TILE) * ROWS + cy // TILE])

        def view_complaint(s, want=want, unknown=unknown, sx=sx, sy=sy, describe=describe):
            complaint = check_area(s, want, VIEW_X, VIEW_Y, "view at zoom %d, scroll (%d, %d)" % (args.zoom, sx, sy),
                                   unknown, describe)
            # The pointer's cell may be outlined wherever it rests.
            if complaint and cursor_outline_only(s, want, unknown, VIEW_X, VIEW_Y, sx, sy, TILE * args.zoom):
                return None
            return complaint

        checks.append(view_complaint)
        if args.outline:
            oc, orow = (int(v) for v in args.outline.split(","))
            checks.append(lambda s, oc=oc, orow=orow, sx=sx, sy=sy: outline_complaint(s, oc, orow, sx, sy))
    if args.problem_strip:
        def strip_complaint(s):
            frame, backdrop = s.pixel(VIEW_X, VIEW_Y + VIEW_H - 1), s.pixel(VIEW_X + 3, VIEW_Y + VIEW_H - 4)
            if frame == STRIP_FRAME and backdrop == STRIP_BACKDROP:
                return None
            return "reload strip: expected its frame %s and backdrop %s at the view's bottom, saw %s and %s" % (
                STRIP_FRAME.hex(), STRIP_BACKDROP.hex(), frame.hex(), backdrop.hex())
        checks.append(strip_complaint)
    if args.whole_map:
        whole = box_filtered(args.whole_map, 4)
        checks.append(lambda s: whole_map_complaint(s, whole))
    if args.preview is not None:
        preview = bilinear_preview(weighted(tiles[args.preview]))
        checks.append(lambda s: check_area(s, preview, PREVIEW_X, PREVIEW_Y,
                                           "preview of tile %d" % args.preview))
    if args.not_preview is not None:
        other = bilinear_preview(weighted(tiles[args.not_preview]))
        checks.append(lambda s: None if check_area(s, other, PREVIEW_X, PREVIEW_Y, "") else
                      "preview: expected something other than tile %d, saw exactly tile %d"
                      % (args.not_preview, args.not_preview))
    if args.background:
        checks.append(lambda s: background_complaint(s, background))
    if args.label:
        checks.append(lambda s: label_complaint(s, background))
    if args.palette:
        columns = decode_png(os.path.join(args.assets, "tiles", "worldtile.png"))[0] // TILE
        checks.append(lambda s: palette_complaint(s, tiles, columns))
    if args.caption_separated:
        checks.append(lambda s: separated_complaint(s, background, Shot(args.caption_separated, s.wx, s.wy)))
    def status_rows(s):
        l, _, r, _ = TEXT_RECT
        return [s.row(l, y, r - l) for y in range(STATUS_TOP, STATUS_BOTTOM)]
    if args.status_like:
        checks.append(lambda s: None if status_rows(s) == status_rows(Shot(args.status_like, s.wx, s.wy)) else
                      "status line: expected the same text as in %s, saw other text" % args.status_like)
    if args.status_unlike:
        checks.append(lambda s: "status line: expected other text than in %s, saw the same" % args.status_unlike
                      if status_rows(s) == status_rows(Shot(args.status_unlike, s.wx, s.wy)) else
                      (None if dark_columns(s, background, STATUS_TOP, STATUS_BOTTOM) else
                       "status line: no text"))
    for ref in args.caption_like or []:
        checks.append(lambda s, ref=ref: None if text_rows(s) == text_rows(Shot(ref, s.wx, s.wy)) else
                      "caption: expected the same text as in %s, saw other text" % ref)
    for ref in args.caption_unlike or []:
        checks.append(lambda s, ref=ref: "caption: expected other text than in %s, saw the same" % ref
                      if text_rows(s) == text_rows(Shot(ref, s.wx, s.wy)) else None)

    win_x, win_y = (int(v) for v in args.win.split(","))
    return wait_for_shot(args, checks, lambda path: Shot(path, win_x, win_y))


def wait_for_shot(args, checks, make_shot):
    """Takes screenshots (make_shot reads one) until every check passes or
    args.timeout runs out; 0 when they passed."""
    deadline = time.monotonic() + args.timeout
    attempt = 0
    while True:
        attempt += 1
        path = "%s.ppm" % args.shot
        taken = subprocess.run(["import", "-window", "root", "-depth", "8", path],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if taken.returncode == 0:
            shot = make_shot(path)
            complaints = [c for c in (check(shot) for check in checks) if c]
        else:
            complaints = ["no screenshot: %s" % taken.stderr.decode(errors="replace").strip()]
        if not complaints:
            if args.save_as:
                os.replace(path, args.save_as)
            else:
                os.remove(path)
            return 0
        if time.monotonic() >= deadline:
            break
        time.sleep(0.1)
    if args.quiet:
        if os.path.exists(path):
            os.remove(path)
        return 1
    failed = "%s.failed.ppm" % args.shot
    if os.path.exists(path):
        os.replace(path, failed)
        write_png_from_ppm(failed, failed[:-4] + ".png")
    print("FAIL: %s (after %d screenshots in %.1f s)" % (args.what, attempt, args.timeout), file=sys.stderr)
    for c in complaints:
        print("  " + c, file=sys.stderr)
    print("  last screenshot: %s (.png beside it)" % failed, file=sys.stderr)
    return 1


def cmd_doubled(args):
    ref_x, ref_y = (int(v) for v in args.ref_win.split(","))
    ref = Shot(args.ref, ref_x, ref_y)
    # Each row of the scale-1 client area with every pixel twice.
    want = []
    for y in range(CLIENT_H):
        row = ref.row(0, y, CLIENT_W)
        want.append(b"".join(row[i:i + 3] * 2 for i in range(0, len(row), 3)))

    def blocks(shot):
        for y in range(2 * CLIENT_H):
            seen = shot.row(0, y, 2 * CLIENT_W)
            if seen != want[y // 2]:
                x = first_differences(seen, want[y // 2])[0]
                return ("window pixel (%d, %d): expected %s (client pixel (%d, %d) of %s), saw %s"
                        % (x, y, want[y // 2][x * 3:x * 3 + 3].hex(), x // 2, y // 2, args.ref,
                           seen[x * 3:x * 3 + 3].hex()))
        return None

    win_x, win_y = (int(v) for v in args.win.split(","))
    return wait_for_shot(args, [blocks], lambda path: Shot(path, win_x, win_y, 2 * CLIENT_W, 2 * CLIENT_H))


def write_png_from_ppm(ppm, png):
    width, height, pixels = read_ppm(ppm)
    raw = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(png, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


# --- Files ------------------------------------------------------------------

def cmd_mapfile(args):
    cells = [0] * CELLS
    if args.pattern:
        # Every tile number in turn, shifted from column to column.
        for c in range(COLUMNS):
            for r in range(ROWS):
                cells[c * ROWS + r] = (c * 7 + r * 13) % 56
    for item in args.set or []:
        c, r, t = (int(v) for v in item.split(","))
        cells[c * ROWS + r] = t
    data = struct.pack("<I", args.version) + bytes((8, 9, 8, 9)) + struct.pack("<I", args.datasize)
    data += struct.pack("<%di" % CELLS, *cells)
    if args.length is not None:
        data = data[:args.length]
    with open(args.file, "wb") as f:
        f.write(data)
    return 0


def cmd_copyops(args):
    """Prints the paint operations that copy a block of the map's cells."""
    _, _, _, cells, _ = read_map(args.file)
    if cells is None:
        raise SystemExit("%s: not a map file" % args.file)
    fc, fr = (int(v) for v in args.source.split(","))
    w, h = (int(v) for v in args.size.split(","))
    tc, tr = (int(v) for v in args.to.split(","))
    print("".join("paint:%d,%d,%d;" % (tc + c, tr + r, cells[(fc + c) * ROWS + fr + r])
                  for r in range(h) for c in range(w)))
    return 0


def model_cells(ops):
    cells = [0] * CELLS
    for op in parse_ops(ops):
        if op[0] == "map":
            cells = read_map(op[1])[3]
        else:
            cells[op[1] * ROWS + op[2]] = op[3]
    return cells


def cmd_checkmap(args):
    version, block, size, cells, length = read_map(args.file)
    complaints = []
    if args.recovery:
        with open(args.file, "rb") as f:
            trailer = f.read()[12 + CELLS * 4:]
        if not trailer.startswith(b"BKMRECV1"):
            complaints.append("no recovery trailer after the cells")
    elif length != 12 + CELLS * 4:
        complaints.append("size: expected 20748 bytes, saw %d" % length)
    if version != 1:
        complaints.append("version: expected 1, saw %s" % version)
    if block != (8, 9, 8, 9):
        complaints.append("blockInfo: expected 8 9 8 9, saw %s" % (block,))
    if size != CELLS * 4:
        complaints.append("dataSize: expected 20736, saw %s" % size)
    if cells is not None:
        want = model_cells(args.ops)
        wrong = [(i // ROWS, i % ROWS, want[i], cells[i]) for i in range(CELLS) if want[i] != cells[i]]
        for c, r, w, s in wrong[:8]:
            complaints.append("cell (%d, %d): expected %d, saw %d" % (c, r, w, s))
        if len(wrong) > 8:
            complaints.append("... %d cells wrong in all" % len(wrong))
    if complaints:
        print("FAIL: %s: %s" % (args.what, args.file), file=sys.stderr)
        for c in complaints:
            print("  " + c, file=sys.stderr)
        return 1
    return 0


def export_text(cells):
    out = []
    for i in range(9):
        for j in range(8):
            out.append("{")
            for r in range(8):
                for c in range(8):
                    out.append("%d, " % cells[(j * 8 + c) * ROWS + i * 9 + r])
                out.append("\n ")
            out.append(", ".join("%d" % cells[(j * 8 + c) * ROWS + i * 9 + 8] for c in range(8)))
            out.append("};\n\n")
    return "".join(out)


def cmd_checkexport(args):
    want = export_text(model_cells(args.ops)).encode()
    with open(args.file, "rb") as f:
        seen = f.read()
    if seen == want:
        return 0
    want_lines = want.split(b"\n")
    seen_lines = seen.split(b"\n")
    print("FAIL: %s: %s (%d bytes, expected %d)" % (args.what, args.file, len(seen), len(want)), file=sys.stderr)
    for n in range(max(len(want_lines), len(seen_lines))):
        w = want_lines[n] if n < len(want_lines) else None
        s = seen_lines[n] if n < len(seen_lines) else None
        if w != s:
            print("  line %d: expected %r" % (n + 1, w), file=sys.stderr)
            print("  line %d: saw      %r" % (n + 1, s), file=sys.stderr)
            break
    return 1


def add_shot_options(p, win_help):
    """The options of the commands that wait for a screenshot (wait_for_shot)."""
    p.add_argument("--win", required=True, help=win_help)
    p.add_argument("--shot", required=True, help="screenshot path without extension")
    p.add_argument("--what", required=True, help="what is being waited for, for the report")
    p.add_argument("--timeout", type=float, default=10)
    p.add_argument("--save-as", help="keep the matching screenshot here")
    p.add_argument("--quiet", action="store_true", help="no report and no kept screenshot on failure")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)

    p = sub.add_parser("expect")
    p.add_argument("--assets", required=True, help="folder with tiles/ and images/")
    add_shot_options(p, "X,Y of the client area on the screen")
    p.add_argument("--view", help="SCROLLX,SCROLLY: the view shows the canvas from there")
    p.add_argument("--zoom", type=int, choices=(1, 2), default=1, help="the zoom of --view")
    p.add_argument("--ops", default="", help="operations that made the canvas")
    p.add_argument("--whole-map", help="RENDER.png: the view shows this canvas at 1/4, centred on a plain backdrop")
    p.add_argument("--grid", action="store_true", help="the view shows the grid over the cells")
    p.add_argument("--problem-strip", action="store_true",
                   help="a refused tileset reload is told along the view's bottom (--view is checked above it)")
    p.add_argument("--outline", help="C,R: the cell under the pointer, outlined (needs --view)")
    p.add_argument("--preview", type=int, help="the preview shows this tile")
    p.add_argument("--not-preview", type=int, help="the preview does not show this tile")
    p.add_argument("--background", action="store_true", help="background outside view, preview, caption")
    p.add_argument("--label", action="store_true", help="dark caption glyphs from x 700 to x 800")
    p.add_argument("--caption-like", action="append", help="caption as in this earlier screenshot")
    p.add_argument("--caption-unlike", action="append", help="caption other than in this screenshot")
    p.add_argument("--palette", action="store_true", help="the palette's tiles over the view")
    p.add_argument("--caption-separated", help="label and number apart, the label as in this screenshot")
    p.add_argument("--status-like", help="status line text as in this screenshot")
    p.add_argument("--status-unlike", help="status line text other than in this screenshot")
    p.set_defaults(run=cmd_expect)

    p = sub.add_parser("doubled", help="a scale-2 client area: every 2 x 2 block one pixel of a scale-1 shot")
    p.add_argument("--ref", required=True, help="screenshot of the same state at scale 1")
    p.add_argument("--ref-win", required=True, help="X,Y of the client area in the reference")
    add_shot_options(p, "X,Y of the scale-2 client area on the screen")
    p.set_defaults(run=cmd_doubled)

    p = sub.add_parser("copyops")
    p.add_argument("file")
    p.add_argument("--source", required=True, help="C,R: the block's top-left cell in the map")
    p.add_argument("--size", required=True, help="W,H: the block's columns and rows")
    p.add_argument("--to", required=True, help="C,R: where its top-left cell is painted")
    p.set_defaults(run=cmd_copyops)

    p = sub.add_parser("mapfile")
    p.add_argument("file")
    p.add_argument("--pattern", action="store_true", help="cell (c, r) holds (7c + 13r) mod 56")
    p.add_argument("--set", action="append", help="C,R,T: cell (C, R) holds T")
    p.add_argument("--version", type=int, default=1)
    p.add_argument("--datasize", type=int, default=CELLS * 4)
    p.add_argument("--length", type=int, help="cut the file to this many bytes")
    p.set_defaults(run=cmd_mapfile)

    p = sub.add_parser("checkmap")
    p.add_argument("file")
    p.add_argument("--ops", default="")
    p.add_argument("--what", default="saved map")
    p.add_argument("--recovery", action="store_true", help="a recovery file: the map, then its trailer")
    p.set_defaults(run=cmd_checkmap)

    p = sub.add_parser("checkexport")
    p.add_argument("file")
    p.add_argument("--ops", default="")
    p.add_argument("--what", default="text export")
    p.set_defaults(run=cmd_checkexport)

    args = parser.parse_args()
    sys.exit(args.run(args))


if __name__ == "__main__":
    main()
