#!/usr/bin/env python3
"""A loopback mirror of one generated modpack: two versions of COUNT mods (TOTAL MiB each),
the Modrinth answers that list them, the .mrpack archives, and the same file list for aria2c
(with SHA-1 checks) and curl --parallel.

Usage: make_pack.py MIRROR_DIR PORT [COUNT] [TOTAL_MIB]

Version 1 installs; version 2 replaces every mod, and its file half-way down the list is missing
from the mirror (a 404), so an update to it fails there and rolls back."""
import hashlib
import json
import os
import random
import sys
import zipfile

mirror, port = sys.argv[1], int(sys.argv[2])
count = int(sys.argv[3]) if len(sys.argv) > 3 else 300
total = (int(sys.argv[4]) if len(sys.argv) > 4 else 60) << 20
base = f"http://127.0.0.1:{port}"
rng = random.Random(7)


def write(relative, data):
    path = os.path.join(mirror, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


# Sizes around the mean, summing to the total.
mean = total // count
sizes = [rng.randint(mean // 2, mean * 3 // 2) for _ in range(count)]
sizes[-1] += total - sum(sizes)


def pack(version):
    files = []
    for i, size in enumerate(sizes):
        name = f"mod-{i:03d}-{version}.jar"
        relative = f"data/p{i:03d}/versions/{version}/{name}"
        data = rng.randbytes(size)
        if not (version == "v2" and i == count // 2):
            write(f"cdn/{relative}", data)
        files.append({"path": f"mods/{name}",
                      "downloads": [f"https://cdn.modrinth.com/{relative}"],
                      "env": {"client": "required", "server": "required"},
                      "fileSize": size,
                      "hashes": {"sha1": hashlib.sha1(data).hexdigest(),
                                 "sha512": hashlib.sha512(data).hexdigest()},
                      "mirror": f"{base}/cdn/{relative}"})
    index = {"formatVersion": 1, "game": "minecraft", "versionId": version, "name": "Bench Pack",
             "dependencies": {"minecraft": "1.20.1", "fabric-loader": "0.15.0"},
             "files": [{k: v for k, v in f.items() if k != "mirror"} for f in files]}
    archive = os.path.join(mirror, "files", "pack", f"pack-{version}.mrpack")
    os.makedirs(os.path.dirname(archive), exist_ok=True)
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("modrinth.index.json", json.dumps(index))
        z.writestr("overrides/config/bench.toml", f"version = \"{version}\"\n")
        z.writestr("overrides/options.txt", "renderDistance:12\n")
    data = open(archive, "rb").read()
    record = {"id": version, "project_id": "benchpack", "author_id": "bench", "featured": False,
              "name": f"Bench Pack {version}", "version_number": version, "changelog": "",
              "changelog_url": None, "date_published": f"2024-06-1{version[1]}T06:00:00.000000Z",
              "downloads": 1, "version_type": "release", "status": "listed",
              "requested_status": None,
              "files": [{"hashes": {"sha1": hashlib.sha1(data).hexdigest(),
                                    "sha512": hashlib.sha512(data).hexdigest()},
                         "url": f"{base}/files/pack/pack-{version}.mrpack",
                         "filename": f"pack-{version}.mrpack", "primary": True,
                         "size": len(data), "file_type": None}],
              "dependencies": [], "game_versions": ["1.20.1"], "loaders": ["fabric"]}
    return files, record


v1_files, v1 = pack("v1")
_, v2 = pack("v2")
write("modrinth/v2/project/benchpack/version", json.dumps([v2, v1]).encode())
for record in (v1, v2):
    write(f"modrinth/v2/version/{record['id']}", json.dumps(record).encode())

# The install's file list for the peers.
with open(os.path.join(mirror, "aria2.txt"), "w") as out:
    for f in v1_files:
        out.write(f"{f['mirror']}\n  out={f['path']}\n  checksum=sha-1={f['hashes']['sha1']}\n")
with open(os.path.join(mirror, "curl.cfg"), "w") as out:
    for f in v1_files:
        out.write(f"url = \"{f['mirror']}\"\noutput = \"{f['path']}\"\n")
print(f"{count} mods, {sum(sizes) / (1 << 20):.1f} MiB per version, in {mirror}")
