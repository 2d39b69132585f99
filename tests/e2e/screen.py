#!/usr/bin/env python3
"""Reads screenshots that the end-to-end tests take (binary PPM, as
`import -window root -depth 8 shot.ppm` writes them).

  screen.py box SHOT X Y W H RRGGBB
      prints "left top right bottom" (right, bottom exclusive) of the pixels
      of exactly that colour inside the area, relative to the area's
      top-left, or "none" when there are none
  screen.py pixel SHOT X Y
      prints the pixel's colour as RRGGBB
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit("%s: not an 8-bit binary PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    if len(pixels) < width * height * 3:
        raise SystemExit("%s: truncated" % path)
    return width, height, pixels


def box(path, x, y, w, h, colour):
    width, height, pixels = read_ppm(path)
    if x < 0 or y < 0 or x + w > width or y + h > height:
        raise SystemExit("area %d,%d %dx%d lies outside the %dx%d shot" % (x, y, w, h, width, height))
    want = bytes.fromhex(colour)
    left, top, right, bottom = w, h, -1, -1
    for row in range(h):
        start = ((y + row) * width + x) * 3
        line = pixels[start:start + w * 3]
        col = line.find(want)
        while col >= 0 and col % 3 != 0:
            col = line.find(want, col + 1)
        if col < 0:
            continue
        last = line.rfind(want)
        while last >= 0 and last % 3 != 0:
            last = line.rfind(want, 0, last + 2)
        left = min(left, col // 3)
        right = max(right, last // 3 + 1)
        top = min(top, row)
        bottom = row + 1
    if right < 0:
        print("none")
    else:
        print(left, top, right, bottom)


def pixel(path, x, y):
    width, height, pixels = read_ppm(path)
    if not (0 <= x < width and 0 <= y < height):
        raise SystemExit("pixel %d,%d lies outside the %dx%d shot" % (x, y, width, height))
    start = (y * width + x) * 3
    print(pixels[start:start + 3].hex())


def main(argv):
    if len(argv) == 8 and argv[1] == "box":
        box(argv[2], *map(int, argv[3:7]), argv[7])
    elif len(argv) == 5 and argv[1] == "pixel":
        pixel(argv[2], int(argv[3]), int(argv[4]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
