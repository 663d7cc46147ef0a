#!/usr/bin/env python3
"""Writes damaged and hostile ZIP archives into the folder given as the only argument.

Each archive is crafted record by record so that exactly one thing is wrong with it; the
archive reader's tests open them and expect a clear refusal.
"""
import io
import os
import struct
import sys
import zipfile
import zlib


def raw_deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


class Member:
    def __init__(self, name, data=b"", deflate=False, **over):
        self.name = name if isinstance(name, bytes) else name.encode("utf-8")
        self.data = data
        self.body = raw_deflate(data) if deflate else data
        self.method = 8 if deflate else 0
        self.crc = zlib.crc32(data)
        self.size = len(data)
        self.flags = 0
        self.made_by = 0x0014
        self.offset = None          # recorded local header offset (None: the real one)
        self.local_sig = 0x04034B50
        self.extra = b""            # central extra field
        for k, v in over.items():
            setattr(self, k, v)


def build(members, comment=b"", count=None, cd_offset=None):
    out = bytearray()
    real = []
    for m in members:
        real.append(len(out))
        out += struct.pack("<IHHHHHIIIHH", m.local_sig, 20, m.flags, m.method, 0, 0x5891,
                           m.crc, len(m.body), m.size, len(m.name), 0)
        out += m.name + m.body
    cd = bytearray()
    for m, off in zip(members, real):
        cd += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, m.made_by, 20, m.flags, m.method, 0,
                          0x5891, m.crc, len(m.body), m.size, len(m.name), len(m.extra), 0, 0,
                          0, 0, off if m.offset is None else m.offset)
        cd += m.name + m.extra
    start = len(out)
    out += cd
    n = len(members) if count is None else count
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, n, n, len(cd),
                       start if cd_offset is None else cd_offset, len(comment))
    out += comment
    return bytes(out)


def zip64_extra(size=None, csize=None, offset=None):
    vals = [v for v in (size, csize, offset) if v is not None]
    return struct.pack("<HH", 1, 8 * len(vals)) + b"".join(struct.pack("<Q", v) for v in vals)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    text = b"".join(b"line %d of the product's text\n" % i for i in range(20000))
    files = {}

    good = build([Member("a.txt", text, True), Member("b.txt", b"hello")])
    files["good.zip"] = good
    files["cut-end.zip"] = good[: len(good) // 2]
    files["directory-past-end.zip"] = build([Member("a.txt", b"abc")], cd_offset=10**6)
    files["count-mismatch.zip"] = build([Member("a.txt", b"abc"), Member("b.txt", b"d")], count=3)
    files["crc-mismatch.zip"] = build([Member("a.txt", text, True, crc=zlib.crc32(text) ^ 1)])
    files["bomb.zip"] = build([Member("bomb.bin", bytes(4 << 20), True, size=1000)])
    files["short.zip"] = build([Member("short.txt", text, True, size=len(text) + 1)])
    damaged = bytearray(raw_deflate(text))
    for i in range(100, 200):
        damaged[i] ^= 0x5A
    files["damaged-data.zip"] = build([Member("a.txt", text, True, body=bytes(damaged))])
    files["cut-stream.zip"] = build([Member("a.txt", text, True, body=raw_deflate(text)[:20000])])
    files["encrypted-flag.zip"] = build([Member("secret.txt", b"x" * 40, flags=1)])
    files["bad-local-signature.zip"] = build([Member("a.txt", b"abc", local_sig=0x12345678)])
    # Two directory entries sharing one local header: the same data counted twice.
    files["shared-header.zip"] = build([Member("a.txt", text, True), Member("b.txt", text, True, offset=0)])
    # A second member whose header lies inside the first member's data.
    first = Member("a.txt", text, True)
    files["header-inside-data.zip"] = build([first, Member("b.txt", b"x", offset=30 + 5 + 100)])
    # A member whose data would run into the central directory.
    m = Member("a.txt", b"abcdef")
    files["data-into-directory.zip"] = build([m])
    patched = bytearray(files["data-into-directory.zip"])
    cd = patched.rfind(b"PK\x01\x02")
    struct.pack_into("<II", patched, cd + 20, 5000, 5000)  # compressed and uncompressed size
    files["data-into-directory.zip"] = bytes(patched)
    # ZIP64 sizes that claim 5 GiB for a short member.
    huge = 5 << 30
    files["zip64-huge-claim.zip"] = build([Member("huge.bin", text, True, size=0xFFFFFFFF,
                                                  extra=zip64_extra(size=huge))])
    # Names: code page 437 without flag, UTF-8 with flag 11, and hostile ones.
    files["names.zip"] = build([
        Member(b"\x81ber.txt", b"cp437"),
        Member("Gr\u00fc\u00dfe \u20ac.txt", b"utf8", flags=0x800),
        Member("\u03a9mega.txt", b"omega", flags=0x800),
        Member("../evil1.txt", b"evil"),
        Member("/tmp/nuvex-evil2.txt", b"evil"),
        Member("C:evil3.txt", b"evil"),
        Member("good.txt:evil4", b"evil"),
        Member("NUL.txt", b"evil"),
        Member("sub/com1", b"evil"),
        Member("sub\\..\\..\\evil5.txt", b"evil"),
        Member("sub/ok.txt", b"fine"),
    ])
    # A real writer's unsupported method and a real writer's archive of more than 65,535 members.
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_BZIP2) as z:
        z.writestr("bzip2.txt", text[:5000])
    files["method-bzip2.zip"] = buf.getvalue()
    buf = io.BytesIO()  # zipfile seeks back over every header: far quicker in memory
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        for i in range(66000):
            z.writestr("d%02d/f%05d.txt" % (i % 50, i), b"%d" % i)
    files["many.zip"] = buf.getvalue()
    files["garbage.zip"] = bytes((i * 7919 + 13) % 251 for i in range(50000))
    files["empty.zip"] = b""
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
