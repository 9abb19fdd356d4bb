#!/usr/bin/env python3
"""Draws the house banners in content/banners/: 640x100 PNGs in the game's palette, shown when no
ad server answers. Run from the repository root; the output is committed."""
import math
import struct
import zlib

W, H = 640, 100

# A 5x7 block font: the game's look is made of blocks.
FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'G': ["01111", "10000", "10000", "10111", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    'J': ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'W': ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    'Y': ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    '!': ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    ' ': ["00000"] * 7,
}


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * W for _ in range(H)]

    def blend(self, x, y, c, a=1.0):
        if not (0 <= x < W and 0 <= y < H):
            return
        r, g, b, _ = self.px[y][x]
        a *= c[3] / 255 if len(c) > 3 else 1
        self.px[y][x] = (round(r + (c[0] - r) * a), round(g + (c[1] - g) * a), round(b + (c[2] - b) * a), 255)

    def rounded(self, x0, y0, x1, y1, radius, colour_at):
        for y in range(y0, y1):
            for x in range(x0, x1):
                dx = max(x0 + radius - x - 0.5, 0, x - (x1 - radius) + 0.5)
                dy = max(y0 + radius - y - 0.5, 0, y - (y1 - radius) + 0.5)
                d = math.hypot(dx, dy) - radius
                if d < 0.5:
                    self.blend(x, y, colour_at(x, y), min(1.0, 0.5 - d))

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r
                if d < 0.5:
                    self.blend(x, y, c, min(1.0, 0.5 - d))

    def block(self, x0, y0, w, h, c):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.blend(x, y, c)

    def text(self, x, y, s, scale, c, shadow=(40, 30, 20, 150)):
        for off, col in (((2, 2), shadow), ((0, 0), c)):
            cx = x + off[0]
            for ch in s:
                for row, bits in enumerate(FONT[ch]):
                    for i, bit in enumerate(bits):
                        if bit == '1':
                            self.block(cx + i * scale, y + off[1] + row * scale, scale, scale, col)
                cx += 6 * scale

    def png(self, path):
        raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in self.px)
        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
        with open(path, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0)) +
                    chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def text_width(s, scale):
    return len(s) * 6 * scale - scale


def banner(path, top, bottom, title, line, draw_art):
    c = Canvas()
    # Drop shadow, then the face with a vertical gradient and a lighter rim.
    c.rounded(4, 6, W - 2, H, 20, lambda x, y: (20, 30, 40, 90))
    def face(x, y):
        t = y / H
        return tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
    c.rounded(0, 0, W - 6, H - 6, 20, lambda x, y: (255, 255, 255, 255))
    c.rounded(4, 4, W - 10, H - 10, 16, face)
    draw_art(c)
    c.text(150, 16, title, 4, (255, 255, 255, 255))
    c.text(152, 62, line, 2, (255, 246, 214, 255), shadow=(0, 0, 0, 90))
    c.png(path)


def fruit_art(c):
    for cx, cy, r in ((48, 54, 26), (96, 40, 20), (110, 72, 14)):
        c.disc(cx + 2, cy + 3, r, (60, 40, 10, 90))
        c.disc(cx, cy, r, (255, 205, 60, 255))
        c.disc(cx - r * 0.35, cy - r * 0.35, r * 0.3, (255, 245, 190, 255))
        c.block(int(cx) - 2, int(cy - r) - 8, 4, 9, (110, 70, 30, 255))
        c.disc(cx + 7, cy - r - 4, 6, (90, 180, 70, 255))


def house_art(c):
    for x0, h, roof in ((24, 46, (220, 90, 70, 255)), (80, 36, (90, 140, 220, 255))):
        c.block(x0 + 3, 88 - h + 3, 48, h, (20, 30, 40, 80))
        c.block(x0, 88 - h, 48, h, (245, 232, 200, 255))
        for i in range(14):
            c.block(x0 - 4 + i * 2, 88 - h - i * 2, 56 - i * 4, 2, roof)
        c.block(x0 + 18, 88 - 20, 12, 20, (120, 80, 50, 255))


def friends_art(c):
    for x0, body, y0 in ((26, (90, 160, 230, 255), 30), (74, (240, 120, 90, 255), 38)):
        c.block(x0 + 3, y0 + 3, 36, 52, (20, 30, 40, 80))
        c.block(x0 + 4, y0, 28, 24, (255, 220, 180, 255))          # head
        c.block(x0 + 10, y0 + 8, 4, 4, (40, 40, 50, 255))            # eyes
        c.block(x0 + 22, y0 + 8, 4, 4, (40, 40, 50, 255))
        c.block(x0 + 12, y0 + 16, 12, 3, (200, 90, 90, 255))         # smile
        c.block(x0, y0 + 26, 36, 26, body)                           # body


if __name__ == '__main__':
    banner('content/banners/01-golden-fruit.png', (120, 200, 90), (60, 150, 70),
           'GROW GOLDEN FRUIT', 'PLANT SEEDS AND SELL WHAT YOU GROW', fruit_art)
    banner('content/banners/02-build.png', (110, 190, 240), (50, 130, 210),
           'BUILD YOUR PLOT', 'WALLS BEDS AND FLOORS FOR YOUR ISLAND', house_art)
    banner('content/banners/03-friends.png', (250, 180, 90), (230, 120, 70),
           'PLAY WITH FRIENDS', 'HOST A GAME AND SHARE THE JOIN CODE', friends_art)
