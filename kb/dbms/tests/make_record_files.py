#!/usr/bin/python3
"""Writes the record-file fixtures of the table store's tests, byte by byte with struct.

usage: make_record_files.py DIRECTORY          writes the files
       make_record_files.py --check DIRECTORY  fails when the files there differ

Header integers are 32-bit little-endian; values of more than 8 bits inside a record are
big-endian. A record is: one count per sub-record kind, its fixed part, then its sub-records
kind by kind. The data area ends with the index: one offset per record, from the data start.
"""
import os
import struct
import sys


def field(bits, offset, shift=0, mask=0, subtract=0, missing=0):
    return struct.pack('<7i', 0, bits, offset, shift, mask, subtract, missing)


def description(record_count, record_size, fields, sub_kinds=(), index_flag=0, version=1):
    head = struct.pack('<5iB', version, record_count, len(fields), record_size, len(sub_kinds), index_flag)
    return head + b''.join(fields) + b''.join(sub_kinds)


def record(counts, fixed, subs):
    return struct.pack('<%di' % len(counts), *counts) + bytes(fixed) + b''.join(bytes(s) for s in subs)


def fields_file():
    kind0 = description(0, 6, [field(8, 5, mask=255, missing=-1)])
    kind1 = description(0, 10, [field(16, 8, missing=-1)])
    header = description(2, 8, [
        field(3, 2, shift=4, mask=7, subtract=-1, missing=7),  # 0x5A -> 4, 0x7A -> missing
        field(12, 0, subtract=100, missing=-1),                 # 01 02 -> 100 + 258
        field(0, 0),                                            # absent
        field(32, 4, subtract=1, missing=-2),                   # FF FF FF FF + 1 wraps to 0
    ], [kind0, kind1], index_flag=1)
    rec0 = record([3, 2], [0x01, 0x02, 0x5A, 0, 0xFF, 0xFF, 0xFF, 0xFF],
                  [[0] * 5 + [10 + i] for i in range(3)] + [[0] * 8 + [0x12, 0x30 + j] for j in range(2)])
    rec1 = record([0, 1], [0x0F, 0xFF, 0x7A, 0, 0x0F, 0xFF, 0xFF, 0xFF], [[0] * 8 + [0, 7]])
    data = rec0 + rec1 + struct.pack('<2i', 0, len(rec0))
    return header + data


def version2_file():
    return description(0, 4, [field(8, 0, mask=255)], version=2) + struct.pack('<i', 0)


FILES = (('fields.rec', fields_file), ('version2.rec', version2_file))


def main():
    if sys.argv[1] == '--check':
        stale = [name for name, make in FILES
                 if open(os.path.join(sys.argv[2], name), 'rb').read() != make()]
        for name in stale:
            print('%s differs from what make_record_files.py writes' % name)
        return 1 if stale else 0
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in FILES:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(make())
    return 0


if __name__ == '__main__':
    sys.exit(main())
