#!/usr/bin/env python3
"""make_copy_archives: the archives of bench/run_copy_wine.sh, made once in a work folder.

small<N>.zip: N files of 1 to 16 KiB (three in four text-like, the rest incompressible), 200
per folder, packed by Info-ZIP zip; small<N>.txt lists them as "size name" lines for the peer
program. big.zip: one member of 1 GiB (text-like with incompressible stretches), written by
Python's zipfile in a stream, without a 1 GiB file on disk.

    make_copy_archives.py WORK_FOLDER
"""
import os
import random
import shutil
import subprocess
import sys
import zipfile

WORDS = [b"setup ", b"install ", b"file ", b"the ", b"product ", b"folder ", b"value=",
         b"1\r\n", b"archive ", b"member ", b"data ", b"windows ", b"registry ", b"key ",
         b"copy\r\n"]


def fill(rng, n, text):
    if not text:
        return rng.randbytes(n)
    out = bytearray()
    while len(out) < n:
        out += WORDS[rng.randrange(len(WORDS))]
    return bytes(out[:n])


def make_small(work, count):
    archive = os.path.join(work, "small%d.zip" % count)
    manifest = os.path.join(work, "small%d.txt" % count)
    if os.path.exists(archive) and os.path.exists(manifest):
        return
    rng = random.Random(count)
    src = os.path.join(work, "small%d-src" % count)
    shutil.rmtree(src, ignore_errors=True)
    lines = []
    for i in range(count):
        name = "dir%d/file%d.dat" % (i // 200, i)
        data = fill(rng, rng.randint(1024, 16 * 1024), i % 4 != 0)
        os.makedirs(os.path.join(src, os.path.dirname(name)), exist_ok=True)
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
        lines.append("%d %s\n" % (len(data), name))
    subprocess.run(["zip", "-q", "-r", os.path.abspath(archive), "."], cwd=src, check=True)
    shutil.rmtree(src)
    with open(manifest, "w") as f:
        f.writelines(lines)


def make_big(work):
    archive = os.path.join(work, "big.zip")
    if os.path.exists(archive):
        return
    rng = random.Random(1)
    text = fill(rng, 1 << 20, True)
    with zipfile.ZipFile(archive + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        with z.open("big/one-gib.dat", "w", force_zip64=True) as member:
            for mb in range(1024):
                member.write(text if mb % 8 else rng.randbytes(1 << 20))
    os.replace(archive + ".part", archive)


def main():
    work = sys.argv[1]
    os.makedirs(work, exist_ok=True)
    make_small(work, 2000)
    make_small(work, 20000)
    make_big(work)


if __name__ == "__main__":
    main()
