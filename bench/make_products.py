#!/usr/bin/env python3
"""make_products: the products of bench/run_product_wine.sh, made once by a fixed recipe so that
the figures compare across machines (nothing is taken from the build machine's own folders).

five/     5 files of a few KiB to 200 KiB (a program, two libraries, a help text, a licence)
vendor/   200 files in 12 folders: programs and libraries (code-like bytes), texts, pictures
          and sounds (incompressible), 24 MiB in all
tree/     a realistic tree of 4,616 files and about 200 MB: text sources in a deep folder
          tree, compiled binaries, some media
small/    20,000 files of 1 to 16 KiB, 200 a folder (three in four text-like, the rest
          incompressible): the payload of bench/run_copy_wine.sh's small20000.zip
big/      8 files of 64 MiB (text-like, one MiB in eight incompressible)

Each product folder holds files/ (the product) and files.txt, its list of "size name" lines for
bench/write_files.cpp (the write floor); the caller adds setup.cfg.

    make_products.py WORK_FOLDER [five|vendor|tree|small|big ...]
"""
import os
import random
import shutil
import sys

import make_copy_archives

WORDS = ("static int void return if else for while struct const char unsigned size_t "
         "buffer length index count value result error file folder name path setup archive "
         "member install remove registry key window page step thread worker journal copy "
         "progress bytes total first last next previous open close read write").split()


def source_text(rng, n):
    """Text like a source file: indented lines of identifiers, operators and comments."""
    lines = []
    size = 0
    depth = 0
    while size < n:
        k = rng.randint(3, 9)
        words = [rng.choice(WORDS) for _ in range(k)]
        if rng.random() < 0.1:
            line = "// " + " ".join(words)
        elif rng.random() < 0.15:
            line = "%s %s(%s) {" % (words[0], "_".join(words[1:3]), ", ".join(words[3:]))
            depth = min(depth + 1, 6)
        elif depth and rng.random() < 0.15:
            line = "}"
            depth -= 1
        else:
            line = "%s = %s(%s, %d);" % ("_".join(words[:2]), words[2], ", ".join(words[3:]),
                                          rng.randint(0, 4096))
        line = "  " * depth + line + "\n"
        lines.append(line)
        size += len(line)
    return "".join(lines).encode()[:n]


_POOL = []


def code_pool():
    """The routines that compiled binaries share (a runtime, common libraries): one fixed pool,
    so that binaries repeat each other as real ones do."""
    if not _POOL:
        rng = random.Random("code pool")
        table = bytes(rng.randrange(256) for _ in range(48))
        for _ in range(12000):
            size = rng.randint(48, 640)
            _POOL.append(bytes(table[min(int(rng.expovariate(0.18)), 47)] for _ in range(size)))
    return _POOL


def binary_code(rng, n):
    """Bytes like a compiled binary: routines drawn from the shared pool with a few bytes
    changed (addresses, immediates), zero padding between sections, a table of strings and a
    little incompressible data (resources, checksums)."""
    pool = code_pool()
    out = bytearray()
    while len(out) < n:
        r = rng.random()
        if r < 0.78:
            block = bytearray(pool[min(int(rng.expovariate(0.0004)), len(pool) - 1)])
            for _ in range(len(block) // 24):
                block[rng.randrange(len(block))] = rng.randrange(256)
            out += block
        elif r < 0.86:
            out += bytes(rng.randint(16, 512))
        elif r < 0.95:
            out += (" ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 6))) + "\0").encode()
        else:
            out += rng.randbytes(rng.randint(16, 256))
    return bytes(out[:n])


def media(rng, n):
    """Already compressed data (pictures, sounds): incompressible."""
    return rng.randbytes(n)


def write(root, name, data):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_five(root, rng):
    write(root, "acme.exe", binary_code(rng, 200 * 1024))
    write(root, "acmecore.dll", binary_code(rng, 120 * 1024))
    write(root, "acmeui.dll", binary_code(rng, 60 * 1024))
    write(root, "readme.txt", source_text(rng, 6 * 1024))
    write(root, "licence.txt", source_text(rng, 3 * 1024))


def make_vendor(root, rng):
    folders = ["bin", "lib", "plugins", "help", "help/images", "lang", "samples", "media",
               "media/sounds", "templates", "fonts", "docs"]
    for i in range(200):
        folder = folders[i % len(folders)]
        kind = rng.random()
        if folder in ("bin", "lib", "plugins") or kind < 0.25:
            name, data = "%s/module%03d.dll" % (folder, i), binary_code(rng, rng.randint(16, 400) * 1024)
        elif folder.startswith("media") or folder in ("help/images", "fonts"):
            name, data = "%s/item%03d.dat" % (folder, i), media(rng, rng.randint(8, 300) * 1024)
        else:
            name, data = "%s/page%03d.txt" % (folder, i), source_text(rng, rng.randint(1, 64) * 1024)
        write(root, name, data)


def make_tree(root, rng):
    # Sources: 3,600 text files in a tree of packages three levels deep.
    for i in range(3600):
        name = "lib/pkg%02d/sub%02d/mod%d/file%04d.py" % (i % 40, (i // 40) % 9, i % 3, i)
        write(root, name, source_text(rng, int(rng.lognormvariate(9.4, 1.0)) + 200))
    # Compiled binaries: 900 files, a few large.
    for i in range(900):
        size = int(rng.lognormvariate(10.5, 1.3)) + 1024
        if i % 300 == 0:
            size = rng.randint(4, 12) << 20
        write(root, "bin/part%02d/lib%04d.dll" % (i % 30, i), binary_code(rng, size))
    # Media: 116 pictures and sounds, most of them small.
    for i in range(116):
        write(root, "media/set%d/asset%03d.png" % (i % 4, i), media(rng, int(rng.lognormvariate(10.8, 0.8))))


def make_small(root, rng):
    # The recipe of make_copy_archives.py's small<N>.zip, seeded as it is.
    rng = random.Random(20000)
    for i in range(20000):
        data = make_copy_archives.fill(rng, rng.randint(1024, 16 * 1024), i % 4 != 0)
        write(root, "dir%d/file%d.dat" % (i // 200, i), data)


def make_big(root, rng):
    text = make_copy_archives.fill(rng, 1 << 20, True)
    for i in range(8):
        name = os.path.join(root, "big/part%d.dat" % i)
        os.makedirs(os.path.dirname(name), exist_ok=True)
        with open(name, "wb") as f:
            for mb in range(64):
                f.write(text if mb % 8 else rng.randbytes(1 << 20))


def write_list(files, listing):
    """The product's files as "size name" lines ("/" between folders), in the order of a walk."""
    lines = []
    for folder, dirs, names in os.walk(files):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(folder, name)
            lines.append("%d %s\n" % (os.path.getsize(path), os.path.relpath(path, files)))
    with open(listing, "w") as f:
        f.writelines(lines)


RECIPES = {"five": make_five, "vendor": make_vendor, "tree": make_tree, "small": make_small,
           "big": make_big}


def main():
    work = sys.argv[1]
    names = sys.argv[2:] or list(RECIPES)
    for name in names:
        files = os.path.join(work, name, "files")
        done = os.path.join(work, name, ".made")
        if os.path.exists(done):
            continue
        shutil.rmtree(os.path.join(work, name), ignore_errors=True)
        RECIPES[name](files, random.Random(name))
        write_list(files, os.path.join(work, name, "files.txt"))
        open(done, "w").close()
    for name in names:
        listing = os.path.join(work, name, "files.txt")
        if not os.path.exists(listing):
            write_list(os.path.join(work, name, "files"), listing)


if __name__ == "__main__":
    main()
