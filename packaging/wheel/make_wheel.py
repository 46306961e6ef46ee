#!/usr/bin/env python3
"""Writes the Python wheel of the binding with Oculant.dll inside the package:
oculant-<version>-py3-none-win_amd64.whl. ctypes ties the package to no
Python ABI (py3-none), the DLL to 64-bit Windows (win_amd64).

    make_wheel.py --version V --dll Oculant.dll --package bindings/python/oculant
                  --readme bindings/python/README.md --license LICENSE --out DIR

The wheel is a zip laid out as the wheel format has it: the package's files,
then oculant-<version>.dist-info/ with METADATA, WHEEL, the licence and
RECORD last (each file's sha256, urlsafe base64 without padding, and size;
RECORD's own line with both empty). Written by the project itself: no build
backend is needed, and the same inputs give the same bytes.
"""

import argparse
import base64
import csv
import hashlib
import io
import os
import sys
import zipfile

NAME = "oculant"
TAG = "py3-none-win_amd64"
# Every entry's time: the zip format's earliest, so that the wheel's bytes
# depend on its contents alone.
EPOCH = (1980, 1, 1, 0, 0, 0)


def metadata(version, readme):
    fields = [
        ("Metadata-Version", "2.1"),
        ("Name", NAME),
        ("Version", version),
        ("Summary", "Iris enrollment capture through Oculant.dll's C interface (ctypes)"),
        ("Author", "Oculant developers"),
        ("License", "MIT"),
        ("Classifier", "License :: OSI Approved :: MIT License"),
        ("Classifier", "Operating System :: Microsoft :: Windows"),
        ("Classifier", "Programming Language :: Python :: 3"),
        ("Requires-Python", ">=3.8"),
        ("Description-Content-Type", "text/markdown"),
    ]
    head = "".join("%s: %s\n" % field for field in fields)
    return (head + "\n" + readme).encode("utf-8")


def wheel_file(version):
    return (
        "Wheel-Version: 1.0\n"
        "Generator: oculant make_wheel.py (%s)\n"
        "Root-Is-Purelib: false\n"
        "Tag: %s\n" % (version, TAG)
    ).encode("utf-8")


def record_hash(data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return "sha256=" + digest.decode("ascii")


def write_entry(archive, name, data):
    info = zipfile.ZipInfo(name, EPOCH)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("--version", "--dll", "--package", "--readme", "--license", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    # The package's Python files, in a fixed order, then its DLL.
    files = []
    for entry in sorted(os.listdir(args.package)):
        if entry.endswith(".py"):
            with open(os.path.join(args.package, entry), "rb") as source:
                files.append(("%s/%s" % (NAME, entry), source.read()))
    if not any(name == NAME + "/__init__.py" for name, _ in files):
        sys.exit("make_wheel.py: %s holds no __init__.py" % args.package)
    with open(args.dll, "rb") as dll:
        files.append((NAME + "/Oculant.dll", dll.read()))
    dist_info = "%s-%s.dist-info" % (NAME, args.version)
    with open(args.readme, encoding="utf-8") as readme:
        files.append((dist_info + "/METADATA", metadata(args.version, readme.read())))
    files.append((dist_info + "/WHEEL", wheel_file(args.version)))
    with open(args.license, "rb") as licence:
        files.append((dist_info + "/LICENSE", licence.read()))

    record = io.StringIO()
    writer = csv.writer(record, lineterminator="\n")
    for name, data in files:
        writer.writerow([name, record_hash(data), len(data)])
    writer.writerow([dist_info + "/RECORD", "", ""])
    files.append((dist_info + "/RECORD", record.getvalue().encode("utf-8")))

    path = os.path.join(args.out, "%s-%s-%s.whl" % (NAME, args.version, TAG))
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in files:
            write_entry(archive, name, data)
    print(path)


if __name__ == "__main__":
    main()
