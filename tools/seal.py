#!/usr/bin/env python3
"""Writes the program's seal: the CRC-32 of the whole file, with the eight seal
bytes taken as zero, and its complement, both scrambled, after the marking
bytes. Run on KOZ.COM and on the host program right after they are linked."""
import sys
import zlib

MARK = bytes([0xC3, 0x7E, 0x4B, 0x1D, 0x9A, 0x52, 0xE8, 0x36])
KEY = bytes([0x5A, 0xA7, 0x3C, 0xD1, 0x69, 0x96, 0x0F, 0xF0])


def main(path):
    data = bytearray(open(path, 'rb').read())
    at = data.find(MARK)
    if at < 0 or data.find(MARK, at + 1) >= 0:
        sys.exit(f'seal.py: {path}: expected exactly one seal')
    values = at + len(MARK)
    data[values:values + 8] = bytes(8)
    crc = zlib.crc32(bytes(data)) & 0xFFFFFFFF
    raw = crc.to_bytes(4, 'little') + (crc ^ 0xFFFFFFFF).to_bytes(4, 'little')
    data[values:values + 8] = bytes(r ^ k for r, k in zip(raw, KEY))
    open(path, 'r+b').write(data)


if __name__ == '__main__':
    for p in sys.argv[1:]:
        main(p)
