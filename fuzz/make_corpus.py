#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz harnesses into fuzz/corpus/NAME/seed-*.

Each seed is a small input that takes its harness down one of its main roads (every call
of the drawing harness in every display state, a font, an image, a screen of each mode,
key scripts and command lines, PNG files of several kinds). Inputs that libFuzzer found
are kept beside them under their own names. Usage: fuzz/make_corpus.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
ASSETS = os.path.join(os.path.dirname(HERE), "assets")

INT_MIN, INT_MAX = -2**31, 2**31 - 1
SHRT_MIN, SHRT_MAX = -2**15, 2**15 - 1
# fuzz::Reader::coordinate's table of special values, in its order.
SPECIAL = [INT_MIN, INT_MIN + 1, -65537, -65536, SHRT_MIN - 1, SHRT_MIN, SHRT_MIN + 1, -1025,
           -1024, -8, -7, -2, -1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 155, 199, 200, 319, 320, 399, 400,
           479, 480, 599, 600, 639, 640, 767, 768, 799, 800, 1023, 1024, 1025, SHRT_MAX - 1,
           SHRT_MAX, SHRT_MAX + 1, 65535, 65536, 65537, INT_MAX - 1, INT_MAX]
MODES = [(640, 400), (640, 480), (800, 600), (1024, 768), (320, 200)]


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def coord(v):
    """A fuzz::Reader::coordinate of value v."""
    if v in SPECIAL:
        return bytes([1, SPECIAL.index(v)])
    if -64 <= v < 1088:
        return bytes([0]) + u16(v + 64)
    if SHRT_MIN <= v <= SHRT_MAX:
        return bytes([2]) + u16(v)
    return bytes([3]) + u32(v)


def extent(v):
    """A fuzz::Reader::extent of value v."""
    if 0 <= v < 16:
        return bytes([0, v])
    if 0 <= v < 1100:
        return bytes([1]) + u16(v)
    if v in SPECIAL:
        return bytes([2, SPECIAL.index(v)])
    return bytes([3]) + u32(v)


def image_size(v):
    """The drawing harness's image_size of value v (0 to 65535)."""
    return bytes([0]) + u16(v)


def text(x, y, colour, string):
    return coord(x) + coord(y) + bytes([colour, len(string)]) + string


def write(name, seed, data):
    folder = os.path.join(CORPUS, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + seed), "wb") as f:
        f.write(data)


# ----- drawing -----

# Indices of the drawing harness's calls (kCalls in drawing_fuzz.cpp).
(PUTPIXEL, PIXEL_WRITER, GETPIXEL, MEMB, CLS, LINE, RECTANGLE, BAR, HORLINE, ELLIPSE, CIRCLE,
 FILL, FILL_STEP, PRINTCHAR, TEXTXY, PREPARE_SLOT, OWN_BLOCK, PUTIMAGE, LOW_PUTIMAGE, GETIMAGE,
 GETPART, ADDZONE, GETZONE, REMOVEZONE, UPDATE, FAIL_ALLOCATION, SETMAX) = range(27)


def every_call(width, height):
    """One of each call, with arguments at and past the edges of a width x height picture."""
    w, h = width, height
    calls = [
        bytes([PUTPIXEL]) + coord(w - 1) + coord(h - 1) + u32(0x1234),
        bytes([PUTPIXEL]) + coord(-1) + coord(0) + u32(7),
        bytes([PIXEL_WRITER, 0]) + coord(w) + coord(0) + bytes([9]),
        bytes([PIXEL_WRITER, 3]) + coord(1023) + coord(h - 1) + bytes([9]),
        bytes([GETPIXEL]) + coord(w - 1) + coord(h - 1),
        bytes([MEMB]) + u32(w * h - 1) + bytes([3]),
        bytes([LINE]) + coord(0) + coord(0) + coord(10) + coord(7) + bytes([4]),
        bytes([LINE]) + coord(SHRT_MIN) + coord(5) + coord(SHRT_MAX) + coord(5) + bytes([5]),
        bytes([RECTANGLE]) + coord(0) + coord(0) + coord(w - 1) + coord(h - 1) + bytes([15]),
        bytes([RECTANGLE]) + coord(65536 + 3) + coord(2) + coord(INT_MIN) + coord(9) + bytes([6]),
        bytes([BAR]) + coord(w - 3) + coord(h - 2) + coord(w + 40) + coord(h + 40) + bytes([8]),
        bytes([BAR]) + coord(1) + coord(0) + coord(0) + coord(10) + bytes([8]),
        bytes([HORLINE]) + coord(-20) + coord(w + 5) + coord(h // 2) + bytes([10]),
        bytes([ELLIPSE]) + coord(w // 2) + coord(h // 2) + extent(30) + extent(20) + bytes([11]),
        bytes([ELLIPSE]) + coord(-100) + coord(h + 100) + extent(INT_MAX) + extent(65536) +
        bytes([11]),
        bytes([CIRCLE]) + coord(5) + coord(5) + extent(1) + bytes([12]),
        bytes([FILL]) + coord(w // 3) + coord(h // 3) + bytes([13]),
        bytes([FAIL_ALLOCATION, 1]),
        bytes([FILL]) + coord(1) + coord(1) + bytes([14]),
        bytes([FILL_STEP, 2]) + coord(0) + coord(0),
        bytes([PRINTCHAR]) + coord(w - 4) + coord(h - 4) + bytes([65, 1]),
        bytes([TEXTXY]) + text(w - 100, 3, 2, b"a string that runs past the edge"),
        bytes([PREPARE_SLOT]) + image_size(600) + bytes([0, 1]) + u16(30) + u16(40) + bytes([1, 3]),
        bytes([PUTIMAGE]) + coord(-10) + coord(-5) + bytes([0]),
        bytes([PUTIMAGE]) + coord(w - 10) + coord(h - 10) + bytes([0]),
        bytes([OWN_BLOCK, 2]) + u16(40) + u16(30) + bytes([5]),
        bytes([PUTIMAGE]) + coord(w - 20) + coord(-10) + bytes([2]),
        bytes([LOW_PUTIMAGE]) + coord(w - 2) + coord(3) + bytes([1]) + u16(12) +
        u16(5) + u16(2) + bytes(range(8)),
        bytes([GETIMAGE]) + coord(w - 5) + coord(h - 6) + coord(w + 10) + coord(h - 1) +
        bytes([0, 1]),
        bytes([GETIMAGE]) + coord(0) + coord(0) + coord(30) + coord(30) + bytes([3]) +
        image_size(100),
        bytes([GETPART, 0]) + coord(-3) + u32(8),
        bytes([GETPART, 2]) + u16(1020) + u32(9),
        bytes([ADDZONE]) + coord(10) + coord(10) + coord(20) + coord(20) + u16(7),
        bytes([ADDZONE]) + coord(15) + coord(15) + coord(30) + coord(30) + u16(9),
        bytes([GETZONE]) + coord(16) + coord(16),
        bytes([REMOVEZONE, 0, 2]),
        bytes([GETZONE]) + coord(16) + coord(16),
        bytes([UPDATE]),
        bytes([CLS, 0]),
    ]
    return b"".join(calls)


def drawing_seeds():
    for index, (w, h) in enumerate(MODES):
        write("drawing", "mode%d-every-call" % index, bytes([index, 1, 0]) + every_call(w, h))
    # A refused mode set after mode 4 (sizes of 1024 x 768, limits of 320 x 200), an index
    # past the table after mode 1, and no mode set.
    write("drawing", "refused-mode", bytes([5 + 8 * (4 + 5 * 3), 2, 3]) + every_call(1024, 768))
    write("drawing", "index-past-table", bytes([6 + 8 * 1, 1, 0]) + every_call(640, 480))
    write("drawing", "no-mode", bytes([7, 0, 0]) + every_call(320, 200))
    # Mode 2's limits set by hand to a smaller picture.
    write("drawing", "limits-by-hand", bytes([2, 1, 0, SETMAX]) + coord(499) + coord(299) +
          every_call(800, 600))


# ----- loadtext -----

def pattern_font(length, seed):
    return bytes((i * 37 + seed + (i // 9)) & 0xFF for i in range(length))


def loadtext_seeds():
    font = pattern_font(2016, 1)
    strings = (text(0, 0, 15, b"Hello, worms!") + text(600, 100, 3, b"x" * 100) +
               text(-5, -3, 4, b"ab\ncd") + text(INT_MAX - 8, 5, 5, b"edge"))
    write("loadtext", "mode0-font", bytes([0, 0]) + u16(2016) + font + strings)
    write("loadtext", "mode4-short-font", bytes([4, 1]) + u16(10) + font[:10] + strings)
    write("loadtext", "mode3-long-file", bytes([3, 0]) + u16(3000) + pattern_font(3000, 2) +
          text(1000, 760, 200, bytes(range(128, 256))))
    write("loadtext", "no-mode", bytes([7, 1]) + u16(0) + text(0, 0, 1, b"nothing"))


# ----- load_obj -----

def image(width, height, pixels=None):
    if pixels is None:
        pixels = bytes((x * 3 + y * 7) & 0xFF for y in range(height) for x in range(width))
    return u16(width) + u16(height) + pixels


def load_obj_seeds():
    draws = (bytes([0]) + coord(-10) + coord(5) + bytes([0]) + coord(300) + coord(190) +
             bytes([0]) + coord(300) + coord(-5) +
             bytes([0]) + coord(-30) + coord(0) + bytes([0]) + coord(-5) + coord(203))
    captures = (bytes([1]) + coord(5) + coord(8) + coord(10) + coord(20) + bytes([0]) +
                bytes([1]) + coord(310) + coord(190) + coord(340) + coord(230) + bytes([1]) +
                u16(10))
    picture = image(30, 20)
    write("load_obj", "mode4-image", bytes([4, 0]) + u16(len(picture)) + picture + draws +
          captures)
    short = image(300, 20)[:4 + 300 * 8 + 17]
    write("load_obj", "mode0-short-image", bytes([0, 1]) + u16(100) + u16(len(short)) + short +
          bytes([0]) + coord(-100) + coord(-3) + bytes([0]) + coord(500) + coord(390))
    write("load_obj", "mode2-empty-file", bytes([2, 0]) + u16(0) + bytes([0]) + coord(0) +
          coord(0) + captures)
    write("load_obj", "mode3-two-bytes", bytes([3, 0]) + u16(2) + u16(5) + bytes([0]) +
          coord(-3) + coord(-3))
    write("load_obj", "refused-mode", bytes([5 + 8 * (3 + 5 * 4), 0]) + u16(len(picture)) +
          picture + draws + captures)


# ----- load_mca -----

PALETTE = bytes((i * 5) % 64 for i in range(768))


def screen(width, height, runs):
    return u16(width) + u16(height) + PALETTE + b"".join(bytes([c, n]) for c, n in runs)


def uniform_runs(count, colour):
    runs = [(colour, 255)] * (count // 255)
    if count % 255:
        runs.append((colour, count % 255))
    return runs


def load_mca_seeds():
    for index, (w, h) in enumerate(MODES):
        write("load_mca", "mode%d-uniform" % index,
              bytes([index, 0, 0]) + screen(w, h, uniform_runs(w * h, index + 1)))
    write("load_mca", "mode0-runs-end-early", bytes([0, 0, 5]) +
          screen(640, 400, [(1, 200), (2, 0), (3, 255), (4, 7)]) + b"\x09")
    write("load_mca", "mode4-without-palette", bytes([4, 1, 0]) +
          screen(320, 200, [(7, 255)] * 300))
    write("load_mca", "mode2-other-size", bytes([2, 0, 0]) +
          screen(640, 480, uniform_runs(640 * 480, 2)))
    write("load_mca", "mode1-head-only", bytes([1, 0, 0]) + screen(640, 480, []))
    write("load_mca", "mode4-short-head", bytes([4, 0, 0]) + u16(320) + u16(200) + PALETTE[:100])
    write("load_mca", "no-mode", bytes([7, 0, 0]) + screen(0, 0, [(1, 1)]))


# ----- runner -----

def runner_seeds():
    write("runner", "key-script", b"\x00# a comment\n\n0 a b\n5 #27 esc\n10 x #0 #255\n5 y\n")
    write("runner", "key-script-bad-key", b"\x00" + b"3 a\n4 ab\n")
    write("runner", "key-script-bad-frame", b"\x00" + b"100000001 a\n")
    write("runner", "options", b"\x01" + b"\x00".join(
        [b"2", b"--keys", b"keys.txt", b"--frames=100", b"--shot=5:a.png", b"--trace", b"t.csv",
         b"--shot", b"101:b.raw"]))
    write("runner", "options-help", b"\x01--help")
    write("runner", "options-shot-past-end", b"\x01--frames=3\x00--shot=5:x")


# ----- assets -----

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour_type, rows, palette=None, interlace=0):
    """A PNG file without its signature (the harness puts it in front)."""
    body = png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0,
                                          interlace))
    if palette is not None:
        body += png_chunk(b"PLTE", palette)
    raw = b"".join(b"\x00" + row for row in rows)
    body += png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b"")
    return body


def assets_seeds():
    palette = bytes(range(48))
    rows = [bytes((x + y) % 16 for x in range(6)) for y in range(4)]
    write("assets", "png-8bit", bytes([0]) + png(6, 4, 8, 3, rows, palette))
    packed = [bytes([0b10110010, 0b01000000]) for _ in range(5)]
    write("assets", "png-1bit-interlaced", bytes([1]) + png(10, 5, 1, 3, packed, bytes(6), 1))
    write("assets", "png-grey", bytes([0]) + png(3, 2, 8, 0, [b"abc", b"def"]))
    screen_rows = [bytes((x // 40 + y // 25) & 7 for x in range(320)) for y in range(200)]
    write("assets", "png-screen", bytes([2]) + png(320, 200, 8, 3, screen_rows, bytes(range(24))))
    # Written PNGs: size choice, colour type, depth, interlacing, palette entries, palette.
    write("assets", "written-4bit", bytes([3, 30, 7, 9, 0, 2, 1]) + bytes(range(9)) + b"pixels")
    write("assets", "written-screen", bytes([4, 4, 0, 3, 1, 15]) + bytes(48) + b"\x01\x02")
    write("assets", "image-file", bytes([5]) + image(7, 3))
    write("assets", "screen-file", bytes([6]) + screen(320, 200, uniform_runs(64000, 3)))
    with open(os.path.join(ASSETS, "font.txt"), "rb") as f:
        write("assets", "font-text", bytes([7]) + f.read())
    with open(os.path.join(ASSETS, "default-palette.txt"), "rb") as f:
        write("assets", "palette-text", bytes([8]) + f.read())
    write("assets", "font-file", bytes([9, 0]) + pattern_font(2016, 3))
    write("assets", "palette-file", bytes([9, 1]) + PALETTE)


def messages_seeds():
    """One message of each type, as the netplay decoder reads them."""
    nonce, proof = bytes(range(16)), bytes(range(32))
    write("messages", "challenge", bytes([1]) + u16(1) + nonce + bytes([1]))
    write("messages", "hello", bytes([2]) + u16(1) + bytes(8) + bytes([0, 0x06, 0]) + proof)
    write("messages", "hello-other-version", bytes([2]) + u16(9) + b"anything")
    write("messages", "welcome", bytes([3, 1, 0x02]))
    write("messages", "refuse-worm-taken", bytes([4, 6, 2]))
    write("messages", "lobby", bytes([5, 3, 0, 0x01, 2, 1, 0x02, 0, 2, 0, 1]))
    write("messages", "start", bytes([6, 1, 3]) + u32(0xFFFFFFFF) +
          bytes([4, 1, 2, 0, 0x01, 2, 1, 0x06, 0]))
    write("messages", "input", bytes([7]) + u32(5) + bytes([3, 1, ord("q"), 0, 2, ord("z"), ord("c")]))
    write("messages", "frames", bytes([8]) + u32(10) +
          bytes([2, 0, 2, 0, 1, ord("q"), 2, 1, ord("c"), 1, 0]))
    write("messages", "digests", bytes([9]) + u32(7) + bytes([2]) + bytes(range(16)))
    write("messages", "left", bytes([10, 2]) + u32(99) + bytes([2]))
    write("messages", "leave", bytes([11]) + u32(40))
    write("messages", "mismatch", bytes([12]) + u32(40) + u16(0x0006))
    write("messages", "waiting", bytes([13]) + u32(40) + u16(0x0004))
    write("messages", "ping", bytes([14]) + u32(123456))
    write("messages", "pong", bytes([15]) + u32(123456))


def main():
    messages_seeds()
    drawing_seeds()
    loadtext_seeds()
    load_obj_seeds()
    load_mca_seeds()
    runner_seeds()
    assets_seeds()


if __name__ == "__main__":
    main()
