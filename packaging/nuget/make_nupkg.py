#!/usr/bin/env python3
"""Writes a NuGet package (.nupkg) as NuGet's own packages are laid out: a zip
holding the package's files, its <id>.nuspec at the root, and the Open
Packaging Conventions parts that `nuget pack` writes beside them:
[Content_Types].xml (a content type for each extension), _rels/.rels (the
manifest and the core properties) and
package/services/metadata/core-properties/<name>.psmdcp.

    make_nupkg.py --manifest TEMPLATE --version V --out DIR SOURCE=PATH...

TEMPLATE is the package's nuspec manifest with @VERSION@ for the version; each SOURCE=PATH puts
the file SOURCE at PATH in the package. Written by the project itself (no
nuget.exe or dotnet here); the same inputs give the same bytes: entries at
the zip format's earliest time, the .psmdcp named by the contents' SHA-512,
as NuGet's deterministic packing names it.
"""

import argparse
import hashlib
import os
import sys
import zipfile
from xml.etree import ElementTree
from xml.sax.saxutils import escape, quoteattr

EPOCH = (1980, 1, 1, 0, 0, 0)
NUSPEC_NS = "http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd"


def write_entry(archive, name, data):
    info = zipfile.ZipInfo(name, EPOCH)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def metadata_of(nuspec):
    root = ElementTree.fromstring(nuspec)
    if root.tag != "{%s}package" % NUSPEC_NS:
        sys.exit("make_nupkg.py: the nuspec's root is %s, not a package of %s" % (root.tag, NUSPEC_NS))
    found = root.find("{%s}metadata" % NUSPEC_NS)
    return {child.tag.split("}", 1)[1]: (child.text or "") for child in found}


def extension(name):
    # After the last dot of the name, as the packaging conventions read it
    # (".rels" is "rels"); None for a name without one.
    base = name.rsplit("/", 1)[-1]
    return base.rpartition(".")[2] if "." in base else None


def content_types(names):
    extensions = sorted({extension(n) for n in names} - {None, "rels", "psmdcp"}, key=str.lower)
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
        '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />',
        '  <Default Extension="psmdcp" ContentType="application/vnd.openxmlformats-package.core-properties+xml" />',
    ]
    lines += ['  <Default Extension=%s ContentType="application/octet" />' % quoteattr(e) for e in extensions]
    # A file without an extension gets a type of its own by name.
    lines += [
        '  <Override PartName=%s ContentType="application/octet" />' % quoteattr("/" + name)
        for name in sorted(names)
        if extension(name) is None
    ]
    lines.append("</Types>")
    return ("\n".join(lines) + "\n").encode("utf-8")


def relationships(nuspec_name, psmdcp_name):
    def rel(kind, target, rel_id):
        return '  <Relationship Type=%s Target=%s Id=%s />' % (quoteattr(kind), quoteattr(target), quoteattr(rel_id))

    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
        rel("http://schemas.microsoft.com/packaging/2010/07/manifest", "/" + nuspec_name, "Rmanifest"),
        rel(
            "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
            "/" + psmdcp_name,
            "Rcoreproperties",
        ),
        "</Relationships>",
    ]
    return ("\n".join(lines) + "\n").encode("utf-8")


def core_properties(meta, version):
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<coreProperties xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
        'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
        'xmlns="http://schemas.openxmlformats.org/package/2006/metadata/core-properties">',
        "  <dc:creator>%s</dc:creator>" % escape(meta.get("authors", "")),
        "  <dc:description>%s</dc:description>" % escape(meta.get("description", "")),
        "  <dc:identifier>%s</dc:identifier>" % escape(meta["id"]),
        "  <version>%s</version>" % escape(version),
        "  <keywords>%s</keywords>" % escape(meta.get("tags", "")),
        "  <lastModifiedBy>oculant make_nupkg.py</lastModifiedBy>",
        "</coreProperties>",
    ]
    return ("\n".join(lines) + "\n").encode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("files", nargs="+", metavar="SOURCE=PATH")
    args = parser.parse_args()

    with open(args.manifest, encoding="utf-8") as template:
        nuspec = template.read().replace("@VERSION@", args.version).encode("utf-8")
    meta = metadata_of(nuspec)
    if meta.get("version") != args.version:
        sys.exit("make_nupkg.py: the nuspec's version is %r, not %s" % (meta.get("version"), args.version))

    files = []
    for pair in args.files:
        source, _, path = pair.partition("=")
        if not path or path.startswith("/") or "\\" in path:
            sys.exit("make_nupkg.py: %r is no SOURCE=PATH with a relative PATH in forward slashes" % pair)
        with open(source, "rb") as part:
            files.append((path, part.read()))
    names = [path for path, _ in files]
    if len(set(n.lower() for n in names)) != len(names):
        sys.exit("make_nupkg.py: a path is given twice")

    nuspec_name = meta["id"] + ".nuspec"
    digest = hashlib.sha512()
    for _, data in files:
        digest.update(data)
    psmdcp_name = "package/services/metadata/core-properties/%s.psmdcp" % digest.hexdigest()[:32]

    path = os.path.join(args.out, "%s.%s.nupkg" % (meta["id"], args.version))
    with zipfile.ZipFile(path, "w") as archive:
        write_entry(archive, "_rels/.rels", relationships(nuspec_name, psmdcp_name))
        write_entry(archive, nuspec_name, nuspec)
        for name, data in files:
            write_entry(archive, name, data)
        write_entry(archive, psmdcp_name, core_properties(meta, args.version))
        write_entry(archive, "[Content_Types].xml", content_types(names + [nuspec_name]))
    print(path)


if __name__ == "__main__":
    main()
