#!/usr/bin/env python3
"""version_resource_check.py DLL VERSION: the DLL's VERSIONINFO resource (what Windows shows in the file's
Properties) names Morvanith, its copyright and VERSION (major.minor.patch) as file and product version.
Reads the resource with wrestool (icoutils); prints what it found, exits 1 on the first wrong field."""
import struct
import subprocess
import sys


def parse_block(data, offset):
    """One VS_VERSIONINFO node: (key, value, children), each child a node. Nodes are 32-bit aligned."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = data[position:position + value_bytes]
    if value_type == 1:
        value = value.decode("utf-16-le").rstrip("\0")
    position = (position + value_bytes + 3) & ~3
    children = []
    while position < end:
        child = parse_block(data, position)
        children.append(child[:3])
        position = (position + child[3] + 3) & ~3
    return key, value, children, length


def main():
    dll, version = sys.argv[1], sys.argv[2]
    raw = subprocess.run(["wrestool", "-x", "--raw", "--type=16", dll], check=True, capture_output=True).stdout
    if not raw:
        print(f"{dll}: no VERSIONINFO resource")
        return 1
    key, fixed, children, _ = parse_block(raw, 0)
    failures = []
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        print(f"{dll}: the version resource is malformed ({key!r}, {len(fixed)} bytes of fixed info)")
        return 1
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    expected = tuple(int(part) for part in version.split(".")) + (0,)
    for name, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
        found = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        print(f"  fixed {name} version: {'.'.join(map(str, found))}")
        if signature != 0xFEEF04BD or found != expected:
            failures.append(f"fixed {name} version {found}, expected {expected}")

    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                for entry_key, entry_value, _ in entries:
                    strings[entry_key] = entry_value
    wanted = {
        "FileVersion": lambda v: v == version,
        "ProductVersion": lambda v: v == version,
        "ProductName": lambda v: v == "Morvanith",
        "OriginalFilename": lambda v: v == "Morvanith.dll",
        "FileDescription": lambda v: "Morvanith" in v,
        "LegalCopyright": lambda v: v.startswith("Copyright (c) 2026 The Morvanith developers"),
    }
    for name, good in wanted.items():
        value = strings.get(name)
        print(f"  {name}: {value!r}")
        if value is None or not good(value):
            failures.append(f"{name} is {value!r}")
    for failure in failures:
        print(f"{dll}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
