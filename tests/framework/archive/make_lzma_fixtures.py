#!/usr/bin/env python3
"""Packs one small tree three times with real ZIP writers into the folder given as the only
argument: lzma-7z.zip (7-Zip, ZIP's LZMA method, no end marks), lzma-python.zip (Python's
zipfile, LZMA with end marks) and stored.zip (Info-ZIP zip, stored), which the LZMA tests take
as the truth.
"""
import os
import shutil
import subprocess
import sys
import zipfile


def tree(src):
    os.makedirs(os.path.join(src, "docs", "deep"), exist_ok=True)
    lines = b"".join(b"line %d of the manual, section %d\n" % (i * 7919 % 10007, i % 13)
                     for i in range(30000))
    x = 99
    noise = bytearray(200000)
    for i in range(len(noise)):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        noise[i] = x >> 24
    files = {
        "manual.txt": lines,                      # several output buffers
        "docs/noise.bin": bytes(noise),           # incompressible
        "docs/empty.txt": b"",
        "docs/deep/one.ini": b"[one]\nkey=value\n",
        "mixed.dat": bytes(noise[:50000]) + lines[:300000],
    }
    for name, data in files.items():
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    return sorted(files)


def main():
    out = os.path.abspath(sys.argv[1])
    src = os.path.join(out, "lzma-src")
    shutil.rmtree(src, ignore_errors=True)
    os.makedirs(out, exist_ok=True)
    names = tree(src)
    for archive in ("lzma-7z.zip", "lzma-python.zip", "stored.zip"):
        path = os.path.join(out, archive)
        if os.path.exists(path):
            os.remove(path)
    subprocess.run(["7z", "a", "-tzip", "-mm=LZMA", "-mx=9", "-bd", os.path.join(out, "lzma-7z.zip"),
                    "."], cwd=src, check=True, stdout=subprocess.DEVNULL)
    with zipfile.ZipFile(os.path.join(out, "lzma-python.zip"), "w", zipfile.ZIP_LZMA) as z:
        for name in names:
            z.write(os.path.join(src, name), name)
    subprocess.run(["zip", "-q", "-0", "-r", os.path.join(out, "stored.zip"), "."], cwd=src,
                   check=True)
    shutil.rmtree(src)


if __name__ == "__main__":
    main()
