#!/usr/bin/python3
"""Compares a frame the page captured (800 x 600) with a native golden
reference (tests/golden/frames, the native frame halved by 2 x 2 box
averaging) the way the golden test does: pixels with a channel more than 10
levels off, the mean difference per channel, the largest difference.

Usage: compare_golden.py <captured.png> <reference.png>
Needs no imaging library: the few PNG kinds involved (8-bit RGB or RGBA,
not interlaced) are decoded here.
"""
import struct
import sys
import zlib

PIXEL_TOLERANCE = 10


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def unfilter(kind, line, prior, bpp):
    out = bytearray(line)
    for i in range(len(out)):
        left = out[i - bpp] if i >= bpp else 0
        up = prior[i]
        corner = prior[i - bpp] if i >= bpp else 0
        predictor = (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]
        out[i] = (out[i] + predictor) & 255
    return out


def read_png(path):
    """(width, height, rows of RGB bytes)"""
    data = open(path, "rb").read()
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour = header[:4]
    if depth != 8 or colour not in (2, 6):
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * bpp
    rows, prior = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        prior = unfilter(raw[start], raw[start + 1:start + 1 + stride], prior, bpp)
        rows.append(bytes(prior) if bpp == 3 else bytes(b for i, b in enumerate(prior) if i % 4 != 3))
    return width, height, rows


def halve(width, height, rows):
    out = []
    for y in range(0, height, 2):
        a, b = rows[y], rows[y + 1]
        out.append(bytes((a[x * 3 + c] + a[x * 3 + 3 + c] + b[x * 3 + c] + b[x * 3 + 3 + c] + 2) // 4
                         for x in range(0, width, 2) for c in range(3)))
    return width // 2, height // 2, out


def main():
    captured, reference = read_png(sys.argv[1]), read_png(sys.argv[2])
    if captured[0] != reference[0]:
        captured = halve(*captured)
    differing = total = largest = 0
    for row_a, row_b in zip(captured[2], reference[2]):
        for x in range(0, len(row_a), 3):
            worst = 0
            for c in range(3):
                delta = abs(row_a[x + c] - row_b[x + c])
                total += delta
                worst = max(worst, delta)
            largest = max(largest, worst)
            differing += worst > PIXEL_TOLERANCE
    pixels = reference[0] * reference[1]
    print(f"{sys.argv[2]}: {differing} pixels beyond {PIXEL_TOLERANCE} of {pixels}, "
          f"mean {total / (pixels * 3):.3f}, largest {largest}")


if __name__ == "__main__":
    main()
