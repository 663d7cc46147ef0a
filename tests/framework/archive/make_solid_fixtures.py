#!/usr/bin/env python3
"""Packs the solid archive fixtures into the folder given as the only argument, with the
packer tools/package uses (tools/solidpack, over Info-ZIP zip):

solid.fil            a tree of 60 members in nested folders: an empty file, small texts, a
                     3 MiB incompressible member and a 2.5 MiB text (both larger than the
                     decoder's smallest buffer of 1 MiB, the dictionary being 64 KiB)
solid-cut.fil        the same, its LZMA stream cut short after 60 % (sizes and CRC-32 of the
                     ZIP member describe the cut stream, so only the decoder sees it)
solid-src/           the tree itself, which the tests take as the truth
"""
import importlib.machinery
import importlib.util
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PACKER = os.path.join(HERE, "..", "..", "..", "tools", "solidpack")


def load_packer():
    loader = importlib.machinery.SourceFileLoader("solidpack", PACKER)
    spec = importlib.util.spec_from_loader("solidpack", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def tree(src):
    rng = random.Random("solid fixtures")
    files = {"empty.txt": b"", "big/noise.bin": bytes(rng.randrange(256) for _ in range(3 << 20))}
    words = b"alpha beta gamma delta member stream archive solid ring buffer".split()
    files["big/manual.txt"] = b"\n".join(
        b" ".join(rng.choice(words) for _ in range(8)) + b" %d" % i for i in range(90000))
    for i in range(56):
        folder = "src/part%d/" % (i % 4) + ("deep/" if i % 3 == 0 else "")
        files["%sfile%02d.c" % (folder, i)] = b"".join(
            b"int value_%d_%d = %d;\n" % (i, k, rng.randrange(1000)) for k in range(i * 40))
    files["zlast.ini"] = b"[last]\nkey=value\n"
    for name, data in files.items():
        path = os.path.join(src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def main():
    out = os.path.abspath(sys.argv[1])
    src = os.path.join(out, "solid-src")
    shutil.rmtree(src, ignore_errors=True)
    os.makedirs(src)
    tree(src)
    packer = load_packer()
    stored = os.path.join(out, "solid-stored.zip")
    for name in ("solid.fil", "solid-cut.fil", "solid-stored.zip"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    subprocess.run(["zip", "-q", "-0", "-r", "-X", stored, "."], cwd=src, check=True)
    packer.pack(stored, os.path.join(out, "solid.fil"), 1 / 16, 6)

    class Cut(packer.SolidCompressor):
        """Keeps only the first 60 % of the stream."""
        def compress(self, data):
            self.kept = getattr(self, "kept", b"") + super().compress(data)
            return b""

        def flush(self):
            whole = getattr(self, "kept", b"") + super().flush()
            return whole[:len(whole) * 6 // 10]

    packer.pack(stored, os.path.join(out, "solid-cut.fil"), 1 / 16, 6, Cut)


if __name__ == "__main__":
    main()
