#!/usr/bin/env python3
"""Writes a mods folder of real-sized jars for the content listing benchmark.

Usage: make_jars.py FOLDER [COUNT]. The jars are deterministic: sizes spread like a real modpack
(most between 50 KiB and 2 MiB, a few larger), loaders mixed (Fabric, Quilt, Forge, NeoForge,
old Forge), each with class-like entries that compress as real byte code does.
"""
import os
import random
import sys
import zipfile

FABRIC = '{"schemaVersion":1,"id":"m%d","name":"Mod %d","version":"1.%d.0","description":"Bench mod %d","authors":["Author %d",{"name":"Helper"}],"icon":"assets/m%d/icon.png"}'
QUILT = '{"schema_version":1,"quilt_loader":{"id":"m%d","version":"2.%d","metadata":{"name":"Quilt %d","contributors":{"A%d":"Owner"},"icon":"icon.png"}}}'
TOML = '[[mods]]\nmodId="m%d"\nversion="${file.jarVersion}"\ndisplayName="Forge %d"\nauthors="Author %d"\ndescription=\'\'\'\nBench mod\n\'\'\'\nlogoFile="logo.png"\n'
MANIFEST = "Manifest-Version: 1.0\r\nImplementation-Version: 3.%d.1\r\n"
MCMOD = '[{"modid":"m%d","name":"Old %d","version":"0.%d","authorList":["Author %d"]}]'


def class_bytes(rng, size):
    # Byte code is repetitive: a small vocabulary of constant-pool strings and opcodes.
    words = [b"java/lang/Object", b"net/minecraft/", b"Lcom/example/", b"<init>", b"()V",
             b"\x2a\xb7\x00\x01\xb1", b"Code", b"LineNumberTable", b"SourceFile"]
    out = bytearray(b"\xca\xfe\xba\xbe\x00\x00\x00\x3d")
    while len(out) < size:
        out += rng.choice(words) + bytes([rng.randrange(256)])
    return bytes(out[:size])


def jar_size(rng):
    r = rng.random()
    if r < 0.80:
        return rng.randint(50 * 1024, 2 * 1024 * 1024)
    if r < 0.97:
        return rng.randint(2 * 1024 * 1024, 8 * 1024 * 1024)
    return rng.randint(8 * 1024 * 1024, 20 * 1024 * 1024)


def write_jar(path, index, rng):
    kind = index % 5
    target = jar_size(rng)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as jar:
        jar.writestr("META-INF/MANIFEST.MF", MANIFEST % index)
        if kind == 0:
            jar.writestr("fabric.mod.json", FABRIC % ((index,) * 6))
        elif kind == 1:
            jar.writestr("quilt.mod.json", QUILT % ((index,) * 4))
        elif kind == 2:
            jar.writestr("META-INF/mods.toml", TOML % ((index,) * 3))
        elif kind == 3:
            jar.writestr("META-INF/neoforge.mods.toml", TOML % ((index,) * 3))
        else:
            jar.writestr("mcmod.info", MCMOD % ((index,) * 4))
        jar.writestr("icon.png", bytes(rng.randrange(256) for _ in range(2048)))
        written = 0
        n = 0
        while written < target:
            size = min(rng.randint(500, 40000), target - written + 500)
            # Compressed byte code is about a third of its size.
            jar.writestr("com/example/m%d/C%d.class" % (index, n), class_bytes(rng, size * 3))
            written += size
            n += 1


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261217)
    for i in range(count):
        path = os.path.join(folder, "mod-%03d.jar" % i)
        if not os.path.exists(path):
            write_jar(path, i, rng)
        else:
            jar_size(rng)  # keep the sequence the same for the jars after it


if __name__ == "__main__":
    main()
