#!/usr/bin/env python3
"""Writes the archive of the import benchmark: a Prism instance export of COUNT files holding
TOTAL MiB in all, mixed as real exports are (packed jars that do not compress further, text
configuration that does, a world's region files), deflated.
Usage: make_archive.py PATH [COUNT] [TOTAL_MIB]"""
import os
import random
import sys
import zipfile

path = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
total = (int(sys.argv[3]) if len(sys.argv) > 3 else 300) << 20
rng = random.Random(7)
words = [b"enabled", b"true", b"false", b"range", b"value", b"block", b"minecraft", b"#", b"=", b"\n"]

def text(size):
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" " + str(rng.randrange(1000)).encode()
    return bytes(out[:size])

os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
per_file = total // count
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    z.writestr("instance.cfg", "[General]\nname=Bench Pack\niconKey=default\n")
    z.writestr("mmc-pack.json", '{"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"},'
               '{"uid":"net.fabricmc.fabric-loader","cachedVersion":"0.15.11"}]}')
    for i in range(count - 2):
        kind = i % 4
        size = max(1, int(per_file * rng.uniform(0.5, 1.5)))
        if kind == 0:
            z.writestr(f".minecraft/mods/mod-{i}.jar", os.urandom(size))
        elif kind == 1:
            z.writestr(f".minecraft/config/mod-{i}/settings.toml", text(size))
        elif kind == 2:
            z.writestr(f".minecraft/saves/World/region/r.{i}.0.mca", os.urandom(size // 2) + bytes(size - size // 2))
        else:
            z.writestr(f".minecraft/resourcepacks/pack-{i}.zip", os.urandom(size))
