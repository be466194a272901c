#!/usr/bin/env python3
"""Writes methods.zip: one entry per compression method that jars use, built by hand so that each
header is exactly as named (stored, deflate with its sizes in a data descriptor after the data,
bzip2, LZMA, zstd, xz). Each entry holds "<method> entry " repeated 200 times.

Usage: make_methods_zip.py OUT.zip (needs the zstd and xz programs)."""
import bz2
import struct
import subprocess
import sys
import zipfile
import zlib


def content(method):
    return (method + " entry ").encode() * 200


def lzma_zip(data):
    compressor = zipfile._get_compressor(zipfile.ZIP_LZMA)
    return compressor.compress(data) + compressor.flush()


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


ENTRIES = [
    ("stored.txt", 0, lambda d: d, False),
    ("deflate.txt", 8, deflate, True),
    ("bzip2.txt", 12, bz2.compress, False),
    ("lzma.txt", 14, lzma_zip, False),
    ("zstd.txt", 93, lambda d: subprocess.run(["zstd", "-q", "-c"], input=d, check=True,
                                              capture_output=True).stdout, False),
    ("xz.txt", 95, lambda d: subprocess.run(["xz", "-c"], input=d, check=True,
                                            capture_output=True).stdout, False),
]


def main():
    out = bytearray()
    central = bytearray()
    for name, method, compress, descriptor in ENTRIES:
        data = content(name.split(".")[0])
        packed = compress(data)
        crc = zlib.crc32(data)
        flags = 0x0008 if descriptor else 0
        offset = len(out)
        sizes = (0, 0, 0) if descriptor else (crc, len(packed), len(data))
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 63, flags, method, 0, 0x5A21, *sizes,
                           len(name), 0)
        out += name.encode() + packed
        if descriptor:
            out += struct.pack("<IIII", 0x08074B50, crc, len(packed), len(data))
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 63, flags, method, 0,
                               0x5A21, crc, len(packed), len(data), len(name), 0, 0, 0, 0,
                               0o100644 << 16, offset)
        central += name.encode()
    start = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(ENTRIES), len(ENTRIES), len(central),
                       start, 0)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
