#!/usr/bin/env python3
# zipseeds: small seed archives for zipreader_fuzz that reach the reader's rarer paths: ZIP64
# end records with a member count past 65,535, sizes in the ZIP64 extra field, data descriptors
# with and without their signature, archive and member comments, extra fields of odd lengths
# and a large zero-filled member. Some come from Python's own ZIP writer, the others are laid
# out here byte by byte.
#   zipseeds.py OUT_FOLDER
import io
import os
import struct
import sys
import zipfile
import zlib

LOCAL, CENTRAL, END = 0x04034B50, 0x02014B50, 0x06054B50
END64, LOCATOR64, DESCRIPTOR = 0x06064B50, 0x07064B50, 0x08074B50


class Member:
    def __init__(self, name, data, deflate=False, descriptor=None, extra=b"", comment=b"",
                 zip64=False, method=None, flags=0, localflags=None):
        self.name = name.encode()
        self.data = data
        self.stored = zlib.compress(data)[2:-4] if deflate else data
        self.method = 8 if deflate else 0
        self.crc = zlib.crc32(data)
        self.descriptor = descriptor  # None, "signed" or "bare"
        self.extra = extra
        self.comment = comment
        self.zip64 = zip64  # sizes and offset only in the ZIP64 extra field
        if method is not None:
            self.method = method  # a method the reader does not know
        self.flags = flags | (0x800 if any(b > 0x7F for b in self.name) else 0)
        self.localflags = localflags  # flags of the local header when they differ


def archive(members, comment=b"", count64=None, prefix=b"", disk=0, shared=False):
    """The archive's bytes; count64 writes ZIP64 end records declaring that many members;
    prefix stands in front (a self-extractor's program) with the offsets left as they are;
    disk names another disk in the end record; shared points every central record at the
    first member's data."""
    out = io.BytesIO()
    central = io.BytesIO()
    first = None
    for m in members:
        offset = out.tell()
        flags = (8 if m.descriptor else 0) | m.flags
        localflags = flags if m.localflags is None else m.localflags
        crc, csize, size = (0, 0, 0) if m.descriptor else (m.crc, len(m.stored), len(m.data))
        extra = m.extra
        if m.zip64:
            extra = struct.pack("<HHQQ", 1, 16, len(m.data), len(m.stored)) + extra
            csize = size = 0xFFFFFFFF
        out.write(struct.pack("<IHHHHHIIIHH", LOCAL, 45 if m.zip64 else 20, localflags, m.method, 0,
                              0x21, crc, csize, size, len(m.name), len(extra)))
        out.write(m.name + extra + m.stored)
        if m.descriptor == "signed":
            out.write(struct.pack("<IIII", DESCRIPTOR, m.crc, len(m.stored), len(m.data)))
        elif m.descriptor == "bare":
            out.write(struct.pack("<III", m.crc, len(m.stored), len(m.data)))
        cextra = m.extra
        if first is None:
            first = offset
        csize, size, coffset = len(m.stored), len(m.data), first if shared else offset
        if m.zip64:
            cextra = struct.pack("<HHQQQ", 1, 24, len(m.data), len(m.stored), offset) + cextra
            csize = size = coffset = 0xFFFFFFFF
        central.write(struct.pack("<IHHHHHHIIIHHHHHII", CENTRAL, 0x031E, 45 if m.zip64 else 20,
                                  flags, m.method, 0, 0x21, m.crc, csize, size, len(m.name),
                                  len(cextra), len(m.comment), 0, 0, 0, coffset))
        central.write(m.name + cextra + m.comment)
    cd = central.getvalue()
    cdoffset = out.tell()
    out.write(cd)
    count = len(members)
    if count64 is not None:
        end64 = out.tell()
        out.write(struct.pack("<IQHHIIQQQQ", END64, 44, 45, 45, 0, 0, count64, count64, len(cd),
                              cdoffset))
        out.write(struct.pack("<IIQI", LOCATOR64, 0, end64, 1))
        out.write(struct.pack("<IHHHHIIH", END, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                              len(comment)))
    else:
        out.write(struct.pack("<IHHHHIIH", END, disk, disk, count, count, len(cd), cdoffset,
                              len(comment)))
    out.write(comment)
    return prefix + out.getvalue()


def written_by_python(members, **options):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", **options) as z:
        for name, data, kind in members:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
            info.compress_type = kind
            with z.open(info, "w", force_zip64=True) as f:
                f.write(data)
        z.comment = b"written by zipfile"
    return buf.getvalue()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    text = b"line of text\n" * 40
    seeds = {
        # ZIP64 end records: the count of members lives only there (65,536 declared, 2 present,
        # and an archive whose records agree).
        "zip64-count.zip": archive([Member("a.txt", text), Member("b.txt", b"x")],
                                   count64=65536),
        "zip64-records.zip": archive([Member("a.txt", text, deflate=True)], count64=1),
        # Sizes and offset only in the ZIP64 extra field.
        "zip64-extra.zip": archive([Member("big.dat", text, zip64=True),
                                    Member("small.txt", b"tiny", deflate=True, zip64=True)]),
        # Data descriptors with and without their signature.
        "descriptor-signed.zip": archive([Member("s.txt", text, deflate=True, descriptor="signed"),
                                          Member("t.txt", b"after", descriptor="signed")]),
        "descriptor-bare.zip": archive([Member("b.txt", text, deflate=True, descriptor="bare"),
                                        Member("c.txt", b"after", descriptor="bare")]),
        # Comments: of the archive, of a member, and one that holds an end signature.
        "comments.zip": archive([Member("c.txt", b"commented", comment=b"member comment")],
                                comment=b"archive comment"),
        "comment-end-inside.zip": archive([Member("c.txt", b"commented")],
                                          comment=b"comment PK\x05\x06 with an end signature"),
        # Extra fields of odd lengths: one byte short of a header, a length past the field's
        # end, an empty one, and a Unicode path field.
        "extra-odd.zip": archive([
            Member("e1.txt", b"1", extra=b"\x0a\x00\x05"),
            Member("e2.txt", b"2", extra=struct.pack("<HH", 0x5455, 9) + b"\x01\x00"),
            Member("e3.txt", b"3", extra=struct.pack("<HH", 0xCAFE, 0)),
            Member("e4.txt", b"4", extra=struct.pack("<HHBI", 0x7075, 9, 1,
                                                     zlib.crc32(b"e4.txt")) + b"\xc3\xa4.txt"),
        ]),
        # A large zero-filled member: deflated to a few hundred bytes.
        "zeros-deflated.zip": archive([Member("zeros.bin", bytes(4 << 20), deflate=True)]),
        # A self-extractor: a program in front, the offsets not moved with it.
        "prefixed.zip": archive([Member("a.txt", text, deflate=True), Member("b/", b"")],
                                prefix=b"MZ" + bytes(500)),
        # A method the reader does not know, and encryption marked in the local header only.
        "method-bzip2.zip": archive([Member("m.txt", text, method=12)]),
        "local-encrypted.zip": archive([Member("l.txt", b"secret", localflags=1)]),
        # Names: UTF-8 (flag 11), folders, and names that leave the folder or name a device.
        "names.zip": archive([Member("Gr\u00fc\u00dfe/\u20ac.txt", b"1"), Member("dir/", b""),
                              Member("../up.txt", b"2"), Member("c:/abs.txt", b"3"),
                              Member("CONOUT$", b"4"), Member("a\\b.txt", b"5")]),
        # Two central records on one member's data, and an archive split over disks.
        "shared-data.zip": archive([Member("one.txt", text), Member("two.txt", text)],
                                   shared=True),
        "split.zip": archive([Member("s.txt", b"part")], disk=1),
        # Python's writer: ZIP64 extra fields in the local headers.
        "python-zip64.zip": written_by_python([("p/a.txt", text, zipfile.ZIP_DEFLATED),
                                               ("p/b.bin", b"\x00\x01\x02", zipfile.ZIP_STORED)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
