#!/usr/bin/env python3
"""Draws the server's icon and writes it as an ICO with PNG images of 16 to 256 pixels.

Usage: scripts/simge.py sunucu/platform/talvik.ico
A dark rounded square with a blue outline, blue headphones, and green level bars between the cups.
"""
import math
import struct
import sys
import zlib

ZEMIN = (24, 28, 38)
MAVI = (64, 156, 255)
YESIL = (72, 214, 120)


def yuvarlak_kare(x, y, yari, r):
    qx, qy = abs(x) - yari + r, abs(y) - yari + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r



def kutu(x, y, gx, gy, r):
    qx, qy = abs(x) - gx + r, abs(y) - gy + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def renk(x, y):
    """The colour at (x, y) in a square of side 1 centred on 0, or None outside."""
    disi = yuvarlak_kare(x, y, 0.47, 0.12)
    if disi > 0:
        return None
    if disi > -0.035:
        return MAVI
    # The headband: the upper half of a ring.
    halka = abs(math.hypot(x, y + 0.02) - 0.27)
    if halka < 0.04 and y < 0.02:
        return MAVI
    # The ear cups.
    for cx in (-0.27, 0.27):
        if kutu(x - cx, y - 0.12, 0.07, 0.13, 0.05) < 0:
            return MAVI
    # Level bars between the cups.
    for cx, h in ((-0.1, 0.06), (0.0, 0.13), (0.1, 0.09)):
        if kutu(x - cx, y - 0.17 + h, 0.03, h, 0.02) < 0:
            return YESIL
    return ZEMIN


def resim(boyut):
    ornek = 4 if boyut <= 64 else 2
    satirlar = bytearray()
    for py in range(boyut):
        satirlar.append(0)
        for px in range(boyut):
            toplam = [0, 0, 0, 0]
            for sy in range(ornek):
                for sx in range(ornek):
                    x = (px + (sx + 0.5) / ornek) / boyut - 0.5
                    y = (py + (sy + 0.5) / ornek) / boyut - 0.5
                    c = renk(x, y)
                    if c is not None:
                        toplam[0] += c[0]
                        toplam[1] += c[1]
                        toplam[2] += c[2]
                        toplam[3] += 255
            n = ornek * ornek
            a = toplam[3] // n
            if a:
                kapsayan = toplam[3] / 255
                satirlar += bytes((round(toplam[0] / kapsayan), round(toplam[1] / kapsayan), round(toplam[2] / kapsayan), a))
            else:
                satirlar += b"\0\0\0\0"
    return png(boyut, bytes(satirlar))


def png(boyut, ham):
    def parca(tur, veri):
        return struct.pack(">I", len(veri)) + tur + veri + struct.pack(">I", zlib.crc32(tur + veri))

    return (b"\x89PNG\r\n\x1a\n" + parca(b"IHDR", struct.pack(">IIBBBBB", boyut, boyut, 8, 6, 0, 0, 0)) +
            parca(b"IDAT", zlib.compress(ham, 9)) + parca(b"IEND", b""))


def ico(resimler):
    bas = struct.pack("<HHH", 0, 1, len(resimler))
    konum = 6 + 16 * len(resimler)
    dizin, veri = b"", b""
    for boyut, p in resimler:
        b = 0 if boyut == 256 else boyut
        dizin += struct.pack("<BBBBHHII", b, b, 0, 0, 1, 32, len(p), konum + len(veri))
        veri += p
    return bas + dizin + veri


if __name__ == "__main__":
    boyutlar = (16, 24, 32, 48, 64, 256)
    with open(sys.argv[1], "wb") as f:
        f.write(ico([(b, resim(b)) for b in boyutlar]))
