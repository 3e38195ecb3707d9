#!/usr/bin/env python3
"""Counts the pixels that differ between two PNG pictures (8-bit RGB or RGBA, as the runner writes them).

    scripts/picture_diff.py A.png B.png     prints "N pixels differ of W x H"; exit 0 when none does, 1 when
                                             some do, 2 when the pictures cannot be compared (sizes, format)
    scripts/picture_diff.py --self-test     writes pictures with every row filter and reads them back

A pixel differs when any channel is further apart than TOLERANCE (env, default 0)."""
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG file" % path)
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("%s: no header" % path)
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError("%s: only 8-bit RGB or RGBA without interlacing is read" % path)
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif kind != 0:
            raise ValueError("%s: unknown row filter %d" % (path, kind))
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def differing_pixels(a, b, tolerance=0):
    wa, ha, ca, rows_a = a
    wb, hb, cb, rows_b = b
    if (wa, ha) != (wb, hb):
        raise ValueError("sizes differ: %d x %d against %d x %d" % (wa, ha, wb, hb))
    count = 0
    for ra, rb in zip(rows_a, rows_b):
        if ra == rb and ca == cb:
            continue
        for x in range(wa):
            pa, pb = ra[x * ca:x * ca + 3], rb[x * cb:x * cb + 3]
            if pa != pb and max(abs(p - q) for p, q in zip(pa, pb)) > tolerance:
                count += 1
    return count


def write_png(path, width, height, pixels, channels=4):
    """pixels: rows of bytes; row y is written with filter y % 5, so reading back covers every filter."""
    raw, prev = bytearray(), bytes(width * channels)
    for y, row in enumerate(pixels):
        kind, out = y % 5, bytearray()
        for i, v in enumerate(row):
            a = row[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 0:
                pred = 0
            elif kind == 1:
                pred = a
            elif kind == 2:
                pred = b
            elif kind == 3:
                pred = (a + b) >> 1
            else:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
            out.append((v - pred) & 255)
        raw += bytes([kind]) + out
        prev = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    colour = {3: 2, 4: 6}[channels]
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def self_test():
    import random
    import tempfile
    rng = random.Random(5)
    w, h = 23, 11
    base = [bytes(rng.randrange(256) for _ in range(w * 4)) for _ in range(h)]
    changed = [bytearray(r) for r in base]
    for x, y in ((0, 0), (5, 3), (22, 10), (7, 7)):
        changed[y][x * 4] ^= 0x40  # four pixels, one channel each
    changed[2][4 * 4 + 3] ^= 0xff  # alpha alone is not a difference one sees on an opaque screenshot
    with tempfile.TemporaryDirectory() as d:
        a, b, rgb = os.path.join(d, "a.png"), os.path.join(d, "b.png"), os.path.join(d, "rgb.png")
        write_png(a, w, h, base)
        write_png(b, w, h, [bytes(r) for r in changed])
        write_png(rgb, w, h, [bytes(v for i, v in enumerate(r) if i % 4 != 3) for r in base], channels=3)
        pa, pb, prgb = read_png(a), read_png(b), read_png(rgb)
        assert pa[3] == base, "rows read back as written"
        assert differing_pixels(pa, pa) == 0
        assert differing_pixels(pa, pb) == 4, differing_pixels(pa, pb)
        assert differing_pixels(pa, prgb) == 0, "RGB against RGBA compares colours"
        assert differing_pixels(pa, pb, tolerance=0x40) == 0
    print("picture_diff: self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        a, b = read_png(argv[1]), read_png(argv[2])
        n = differing_pixels(a, b, int(os.environ.get("TOLERANCE", "0")))
    except (OSError, ValueError, zlib.error) as e:
        print("picture_diff: %s" % e, file=sys.stderr)
        return 2
    print("%d pixels differ of %d x %d" % (n, a[0], a[1]))
    return 1 if n else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
