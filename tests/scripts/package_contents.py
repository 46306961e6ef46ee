#!/usr/bin/env python3
"""Checks what each package that scripts/package made holds, file by file
against the list it must hold (no more, no less), and its metadata: the
release archive and the simulated camera's, the import library for MSVC,
both NuGet packages (nuspec, content types, relationships, targets), the
wheel (METADATA, WHEEL, RECORD with every hash recomputed) and the wheel as
pip installs it into a folder of its own.

    package_contents.py PACKAGE_DIR SOURCE_DIR

Each check prints "ok NAME" or "FAIL NAME: why"; the last line counts them,
and the exit code is 1 when any failed.
"""

import base64
import csv
import hashlib
import io
import os
import posixpath
import re
import struct
import subprocess
import sys
import tempfile
import zipfile
from xml.etree import ElementTree

NUSPEC = "{http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd}"
CONTENT_TYPES = "{http://schemas.openxmlformats.org/package/2006/content-types}"
RELATIONSHIPS = "{http://schemas.openxmlformats.org/package/2006/relationships}"
MSBUILD = "{http://schemas.microsoft.com/developer/msbuild/2003}"
PSMDCP = re.compile(r"^package/services/metadata/core-properties/[0-9a-f]{32}\.psmdcp$")

# What each package holds, {v} for the version; a folder is not a file.
ARCHIVE = """
bin/Oculant.dll bin/oculant-probe.exe
include/Oculant.h include/oculant_c.h include/oculant_export.h include/oculant_version.h include/oculant_build.h
lib/Oculant.dll.a lib/Oculant.def lib/Oculant.lib
lib/cmake/Oculant/OculantConfig.cmake lib/cmake/Oculant/OculantConfigVersion.cmake
lib/cmake/Oculant/OculantTargets.cmake lib/cmake/Oculant/OculantTargets-release.cmake
recorder/SyUIris.dll recorder/README.txt
bindings/python/oculant/__init__.py bindings/python/oculant/_native.py bindings/python/README.md
bindings/dotnet/Oculant.cs bindings/dotnet/README.md
README.md LICENSE CHANGELOG.md
docs/probe.md docs/packaging.md docs/design.md docs/quality.md docs/recording.md
"""
SIMCAMERA_ARCHIVE = """
bin/SyUIris.dll lib/SyUIris.dll.a include/simcamera/SyUIrisSim.h include/simcamera/SyUIris.h
lib/cmake/Oculant/OculantSimCameraTargets.cmake lib/cmake/Oculant/OculantSimCameraTargets-release.cmake
docs/simcamera.md
"""
NUPKG = """
[Content_Types].xml _rels/.rels Oculant.nuspec PSMDCP
lib/net46/Oculant.Net.dll lib/net46/Oculant.Net.xml runtimes/win-x64/native/Oculant.dll
build/Oculant.targets buildTransitive/Oculant.targets README.md LICENSE.txt
"""
SIMCAMERA_NUPKG = """
[Content_Types].xml _rels/.rels Oculant.SimCamera.nuspec PSMDCP
runtimes/win-x64/native/SyUIris.dll build/Oculant.SimCamera.targets buildTransitive/Oculant.SimCamera.targets
README.md docs/SyUIrisSim.h docs/SyUIris.h LICENSE.txt
"""
WHEEL = """
oculant/__init__.py oculant/_native.py oculant/Oculant.dll
oculant-{v}.dist-info/METADATA oculant-{v}.dist-info/WHEEL oculant-{v}.dist-info/LICENSE oculant-{v}.dist-info/RECORD
"""
# pip adds INSTALLER, REQUESTED and direct_url.json, and rewrites RECORD.
WHEEL_INSTALLED = WHEEL + """
oculant-{v}.dist-info/INSTALLER oculant-{v}.dist-info/REQUESTED oculant-{v}.dist-info/direct_url.json
"""

passed = 0
failed = 0


def check(name, ok, why=""):
    global passed, failed
    if ok:
        print("ok   %s" % name)
        passed += 1
    else:
        print("FAIL %s: %s" % (name, why))
        failed += 1


def listed(text, version):
    return sorted(text.format(v=version).split())


def compare_files(name, actual, expected):
    """The files against the list, each difference named."""
    actual = sorted(actual)
    extra = sorted(set(actual) - set(expected))
    missing = sorted(set(expected) - set(actual))
    twice = sorted({f for f in actual if actual.count(f) > 1})
    why = "; ".join(
        part
        for part in (
            "missing %s" % " ".join(missing) if missing else "",
            "not expected %s" % " ".join(extra) if extra else "",
            "twice %s" % " ".join(twice) if twice else "",
        )
        if part
    )
    check(name, not why, why)


def zip_files(path, top=None):
    """The files of a zip (not its folders), under its folder `top` if given;
    a file outside it is named as it is, so that the list shows it."""
    with zipfile.ZipFile(path) as archive:
        names = [n for n in archive.namelist() if not n.endswith("/")]
    if top is None:
        return names
    return [n[len(top) + 1 :] if n.startswith(top + "/") else "OUTSIDE:" + n for n in names]


def read(zip_path, name):
    """The file's bytes; None when the zip lacks it (its list says so)."""
    with zipfile.ZipFile(zip_path) as archive:
        return archive.read(name) if name in archive.namelist() else None


def xml(zip_path, name):
    data = read(zip_path, name)
    try:
        return None if data is None else ElementTree.fromstring(data)
    except ElementTree.ParseError:
        return None


def short_imports(library):
    """The members of a COFF import library: each short import as (symbol,
    dll, machine, type, name type), and the other members' bytes."""
    with open(library, "rb") as stream:
        data = stream.read()
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an archive")
    imports, others, at = [], [], 8
    while at + 60 <= len(data):
        header = data[at : at + 60]
        size = int(header[48:58].decode("ascii").strip())
        name = header[0:16].decode("ascii").strip()
        body = data[at + 60 : at + 60 + size]
        at += 60 + size + (size & 1)
        if name in ("/", "//"):
            continue
        sig1, sig2 = struct.unpack_from("<HH", body)
        if sig1 == 0 and sig2 == 0xFFFF:
            _, machine, _, size_of_data, _, kinds = struct.unpack_from("<HHIIHH", body, 4)
            symbol, dll = body[20 : 20 + size_of_data].split(b"\0")[:2]
            imports.append((symbol.decode(), dll.decode(), machine, kinds & 3, (kinds >> 2) & 7))
        else:
            others.append(body)
    return imports, others


def def_exports(def_file):
    exports, in_exports = [], False
    with open(def_file, encoding="ascii") as lines:
        for line in lines:
            words = line.split()
            if words[:1] == ["EXPORTS"]:
                in_exports = True
            elif in_exports and words:
                exports.append(words[0])
    return exports


def check_import_library(unpacked):
    exports = def_exports(os.path.join(unpacked, "lib", "Oculant.def"))
    try:
        imports, others = short_imports(os.path.join(unpacked, "lib", "Oculant.lib"))
    except (OSError, ValueError, struct.error) as error:
        check("archive.import_library_reads", False, str(error))
        return
    check("archive.import_library_has_every_export", sorted(i[0] for i in imports) == sorted(exports),
          "short imports %d, exports %d; differing: %s" % (
              len(imports), len(exports), " ".join(sorted(set(i[0] for i in imports) ^ set(exports)))))
    wrong = [i for i in imports if i[1:] != ("Oculant.dll", 0x8664, 0, 1)]
    # Code (type 0) imported by its name (name type 1), x64, from Oculant.dll.
    check("archive.import_library_imports_by_name_from_Oculant.dll", exports and not wrong,
          "short imports not code by name from Oculant.dll for x64: %s" % wrong[:3])
    descriptor = b"".join(others)
    check("archive.import_library_has_its_descriptor",
          all(s in descriptor for s in (b"__IMPORT_DESCRIPTOR_Oculant", b"__NULL_IMPORT_DESCRIPTOR",
                                        b"Oculant_NULL_THUNK_DATA", b"Oculant.dll")),
          "the import descriptor's members are not all there")


def nuspec_metadata(nupkg, package_id):
    root = xml(nupkg, package_id + ".nuspec")
    metadata = None if root is None else root.find(NUSPEC + "metadata")
    if root is None or root.tag != NUSPEC + "package" or metadata is None:
        return None, None
    return root, metadata


def check_nupkg(prefix, nupkg, package_id, version, expected, native, archive_native):
    names = zip_files(nupkg)
    psmdcp = [n for n in names if PSMDCP.match(n)]
    compare_files(prefix + ".files", ["PSMDCP" if PSMDCP.match(n) else n for n in names], expected)
    root, metadata = nuspec_metadata(nupkg, package_id)
    if metadata is None:
        check(prefix + ".nuspec", False, "no %s.nuspec with package/metadata of the nuspec schema" % package_id)
        return None
    field = {child.tag[len(NUSPEC):]: child for child in metadata}
    text = {name: (element.text or "").strip() for name, element in field.items()}
    wrong = [
        "%s is %r" % (name, text.get(name))
        for name, value in (("id", package_id), ("version", version), ("authors", "Oculant developers"),
                            ("requireLicenseAcceptance", "false"), ("readme", "README.md"))
        if text.get(name) != value
    ]
    licence = field.get("license")
    if licence is None or licence.get("type") != "file" or text.get("license") not in names:
        wrong.append("the licence is not a file of the package")
    if not text.get("description"):
        wrong.append("no description")
    if "readme" in text and text["readme"] not in names:
        wrong.append("the readme is not in the package")
    check(prefix + ".nuspec_fields", not wrong, "; ".join(wrong))
    # A dependency group for each framework folder under lib/ (net46 is
    # .NETFramework4.6), and none for a framework the package lacks.
    folders = {n.split("/")[1] for n in names if n.startswith("lib/") and n.count("/") >= 2}
    wanted = {".NETFramework%s" % ".".join(f[3:]) for f in folders if re.match(r"^net[0-9]+$", f)}
    dependencies = field.get("dependencies")
    groups = set() if dependencies is None else {g.get("targetFramework") for g in dependencies.iter(NUSPEC + "group")}
    check(prefix + ".dependency_groups_are_its_frameworks", groups == wanted and len(wanted) == len(folders),
          "groups %s for lib/ folders %s" % (sorted(groups), sorted(folders)))

    # Every extension has its content type, the parts theirs.
    types = xml(nupkg, "[Content_Types].xml")
    if types is None:
        types = ElementTree.Element("none")
    defaults = {d.get("Extension").lower(): d.get("ContentType") for d in types.iter(CONTENT_TYPES + "Default")}
    overrides = {o.get("PartName") for o in types.iter(CONTENT_TYPES + "Override")}
    # An extension as the packaging conventions read it: after the last dot
    # of the name, so that ".rels" is "rels"; a name without one needs an
    # override of its own.
    untyped = sorted(
        n for n in names
        if n != "[Content_Types].xml"
        and ("." not in os.path.basename(n) and "/" + n not in overrides
             or "." in os.path.basename(n) and os.path.basename(n).rpartition(".")[2].lower() not in defaults)
    )
    check(prefix + ".content_types",
          not untyped and defaults.get("rels") == "application/vnd.openxmlformats-package.relationships+xml"
          and defaults.get("psmdcp") == "application/vnd.openxmlformats-package.core-properties+xml",
          "parts without a type: %s" % " ".join(untyped))
    relations = xml(nupkg, "_rels/.rels")
    targets = {
        r.get("Type", "").rsplit("/", 1)[-1]: r.get("Target")
        for r in ([] if relations is None else relations.iter(RELATIONSHIPS + "Relationship"))
    }
    check(prefix + ".relationships",
          targets == {"manifest": "/%s.nuspec" % package_id, "core-properties": "/" + (psmdcp[0] if psmdcp else "")},
          "they name %s" % targets)

    # The targets file: the same in build/ and buildTransitive/, and it copies
    # a native DLL the package holds, under that DLL's name.
    build = read(nupkg, "build/%s.targets" % package_id)
    check(prefix + ".targets_alike", build is not None and build == read(nupkg, "buildTransitive/%s.targets" % package_id),
          "build/ and buildTransitive/ differ")
    project = xml(nupkg, "build/%s.targets" % package_id)
    items = [] if project is None else list(project.iter(MSBUILD + "None"))
    copied = [i.get("Include").replace("$(MSBuildThisFileDirectory)..\\", "").replace("\\", "/") for i in items]
    links = [i.findtext(MSBUILD + "Link") for i in items]
    check(prefix + ".targets_copy_the_native_dll",
          copied == ["runtimes/win-x64/native/" + native] and links == [native],
          "the targets copy %s as %s" % (copied, links))
    check(prefix + ".native_dll_is_the_archive's",
          read(nupkg, "runtimes/win-x64/native/" + native) == archive_native,
          "runtimes/win-x64/native/%s differs from the archive's" % native)
    return text


def record_hash(data):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")


def fields(text):
    result = {}
    for line in text.split("\n\n", 1)[0].splitlines():
        key, _, value = line.partition(": ")
        result.setdefault(key, []).append(value)
    return result


def check_wheel(wheel, version, unpacked, source):
    dist_info = "oculant-%s.dist-info" % version
    compare_files("wheel.files", zip_files(wheel), listed(WHEEL, version))
    meta = fields((read(wheel, dist_info + "/METADATA") or b"").decode("utf-8"))
    wrong = [
        "%s is %s" % (key, meta.get(key))
        for key, value in (("Metadata-Version", ["2.1"]), ("Name", ["oculant"]), ("Version", [version]),
                           ("Requires-Python", [">=3.8"]), ("License", ["MIT"]), ("Author", ["Oculant developers"]))
        if meta.get(key) != value
    ]
    if len(meta.get("Summary", [""])[0]) < 10:
        wrong.append("no summary")
    check("wheel.metadata", not wrong, "; ".join(wrong))
    wheel_meta = fields((read(wheel, dist_info + "/WHEEL") or b"").decode("utf-8"))
    expected = {"Wheel-Version": ["1.0"], "Root-Is-Purelib": ["false"], "Tag": ["py3-none-win_amd64"]}
    check("wheel.wheel_file", {k: v for k, v in wheel_meta.items() if k != "Generator"} == expected
          and len(wheel_meta.get("Generator", [])) == 1, "WHEEL holds %s" % wheel_meta)
    check("wheel.name_is_its_tag", os.path.basename(wheel) == "oculant-%s-py3-none-win_amd64.whl" % version,
          os.path.basename(wheel))

    # RECORD: every file once with its hash and size, itself with neither.
    rows = list(csv.reader(io.StringIO((read(wheel, dist_info + "/RECORD") or b"").decode("utf-8"))))
    wrong = []
    with zipfile.ZipFile(wheel) as archive:
        for row in rows:
            if len(row) != 3:
                wrong.append("a row of %d fields" % len(row))
            elif row[0] == dist_info + "/RECORD":
                if row[1:] != ["", ""]:
                    wrong.append("RECORD's own line has %s" % row[1:])
            else:
                data = archive.read(row[0]) if row[0] in archive.namelist() else None
                if data is None:
                    wrong.append("%s is not in the wheel" % row[0])
                elif row[1] != record_hash(data) or row[2] != str(len(data)):
                    wrong.append("%s: recorded %s %s, is %s %d" % (row[0], row[1], row[2], record_hash(data), len(data)))
    recorded = sorted(row[0] for row in rows if row)
    if recorded != sorted(zip_files(wheel)):
        wrong.append("RECORD lists %s" % " ".join(sorted(set(recorded) ^ set(zip_files(wheel)))))
    check("wheel.record", not wrong, "; ".join(wrong[:4]))

    # The same binding and DLL as the archive's.
    same = [
        name
        for name in ("__init__.py", "_native.py")
        if read(wheel, "oculant/" + name) != open(os.path.join(unpacked, "bindings/python/oculant", name), "rb").read()
    ]
    check("wheel.binding_is_the_archive's", not same, "differing: %s" % same)
    check("wheel.dll_is_the_archive's",
          read(wheel, "oculant/Oculant.dll") == open(os.path.join(unpacked, "bin/Oculant.dll"), "rb").read(),
          "oculant/Oculant.dll differs from the archive's")

    # Installed by pip, as an integrator installs it, into a folder of its own.
    with tempfile.TemporaryDirectory() as target:
        run = subprocess.run(
            [sys.executable, "-m", "pip", "install", "--no-index", "--no-compile", "--no-warn-script-location",
             "--disable-pip-version-check", "--platform", "win_amd64", "--only-binary=:all:", "--target", target,
             wheel],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        installed = sorted(os.path.relpath(os.path.join(d, f), target).replace(os.sep, "/")
                           for d, _, names in os.walk(target) for f in names)
        if run.returncode != 0:
            check("wheel.installed_by_pip", False, run.stdout.strip().splitlines()[-1:])
        else:
            compare_files("wheel.installed_by_pip", installed, listed(WHEEL_INSTALLED, version))

    # The source tree's pyproject.toml gives the same version.
    with open(os.path.join(source, "bindings/python/pyproject.toml"), encoding="utf-8") as project:
        versions = re.findall(r'^version = "([^"]*)"$', project.read(), re.M)
    check("wheel.pyproject_version", versions == [version], "bindings/python/pyproject.toml says %s" % versions)


# A Markdown link or image: ](target) or ](target "title").
MARKDOWN_LINK = re.compile(r"\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")


def relative_links(text):
    """The link targets of a Markdown text that name a file of its own
    package: no scheme, no bare anchor; the anchor cut off."""
    for target in MARKDOWN_LINK.findall(text):
        if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("#"):
            continue
        yield target.split("#", 1)[0]


def check_links(name, zip_path, top=None, standalone=()):
    """Every relative link of every Markdown file of a package resolves to a
    file or folder inside it. `standalone` names the texts read with no
    package around them (a wheel's description), where no relative link can
    resolve."""
    files = zip_files(zip_path, top)
    folders = {posixpath.dirname(f) for f in files}
    while "" not in folders and folders:
        folders |= {posixpath.dirname(f) for f in folders}
    broken = []
    for document in sorted(f for f in files if f.lower().endswith(".md") or f in standalone):
        data = read(zip_path, (top + "/" if top else "") + document) or b""
        if document in standalone and not document.lower().endswith(".md"):
            data = data.split(b"\n\n", 1)[-1]  # the description, after the headers
        for target in relative_links(data.decode("utf-8", "replace")):
            resolved = posixpath.normpath(posixpath.join(posixpath.dirname(document), target)).rstrip("/")
            if document in standalone or not (resolved in files or resolved in folders):
                broken.append("%s -> %s" % (document, target))
    check(name + ".links_resolve_inside", not broken, "; ".join(broken))


def main():
    package, source = sys.argv[1:3]
    archives = sorted(f for f in os.listdir(package) if re.match(r"^Oculant-.*-win64\.zip$", f))
    if len(archives) != 1:
        sys.exit("package_contents.py: not one release archive in %s: %s" % (package, archives))
    version = re.match(r"^Oculant-(.*)-win64\.zip$", archives[0]).group(1)
    archive = os.path.join(package, archives[0])
    sim_archive = os.path.join(package, "Oculant-%s-win64-simcamera.zip" % version)
    top, sim_top = "Oculant-" + version, "Oculant-%s-simcamera" % version

    compare_files("archive.files", zip_files(archive, top), listed(ARCHIVE, version))
    check_links("archive", archive, top)
    with tempfile.TemporaryDirectory() as unpacked_root:
        with zipfile.ZipFile(archive) as zipped:
            zipped.extractall(unpacked_root)
        unpacked = os.path.join(unpacked_root, top)
        check_import_library(unpacked)

        if not os.path.exists(sim_archive):
            check("simcamera_archive.files", False, "no %s" % os.path.basename(sim_archive))
            return
        compare_files("simcamera_archive.files", zip_files(sim_archive, sim_top), listed(SIMCAMERA_ARCHIVE, version))
        check_links("simcamera_archive", sim_archive, sim_top)
        sim_dll = read(sim_archive, sim_top + "/bin/SyUIris.dll") or b""
        oculant_dll = open(os.path.join(unpacked, "bin/Oculant.dll"), "rb").read()

        nupkg = os.path.join(package, "Oculant.%s.nupkg" % version)
        sim_nupkg = os.path.join(package, "Oculant.SimCamera.%s.nupkg" % version)
        for name, path in (("nupkg", nupkg), ("simcamera_nupkg", sim_nupkg)):
            check(name + ".made", os.path.exists(path), "no %s" % os.path.basename(path))
            if os.path.exists(path):
                check_links(name, path)
        if os.path.exists(nupkg):
            text = check_nupkg("nupkg", nupkg, "Oculant", version, listed(NUPKG, version), "Oculant.dll", oculant_dll)
            if text is not None:
                check("nupkg.is_no_development_dependency", text.get("developmentDependency", "false") == "false",
                      "developmentDependency is %s" % text.get("developmentDependency"))
            # The vendor's SDK, or the simulated camera, has no place in it.
            check("nupkg.holds_no_SyUIris", not any("syuiris" in n.lower() for n in zip_files(nupkg)),
                  "it holds a SyUIris file")
        if os.path.exists(sim_nupkg):
            text = check_nupkg("simcamera_nupkg", sim_nupkg, "Oculant.SimCamera", version,
                               listed(SIMCAMERA_NUPKG, version), "SyUIris.dll", sim_dll)
            if text is not None:
                check("simcamera_nupkg.is_a_development_dependency", text.get("developmentDependency") == "true",
                      "developmentDependency is %s" % text.get("developmentDependency"))

        wheel = os.path.join(package, "oculant-%s-py3-none-win_amd64.whl" % version)
        if os.path.exists(wheel):
            check_wheel(wheel, version, unpacked, source)
            metadata = [n for n in zip_files(wheel) if n.endswith(".dist-info/METADATA")]
            check_links("wheel", wheel, standalone=metadata)
        else:
            check("wheel.made", False, "no %s" % os.path.basename(wheel))


if __name__ == "__main__":
    main()
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)
