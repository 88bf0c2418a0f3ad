#!/usr/bin/python3
"""Collects the licence texts that ship with Wendlow into this folder.

One "<Part>-LICENSE.txt" per part Wendlow is built with or downloads:
  - every library the wendlow program links, from Debian's /usr/share/doc/<package>/copyright;
  - the speech engine (sherpa-onnx) and its ONNX Runtime, from the npm package's files;
  - the two models (Parakeet: CC BY 4.0, Qwen3: Apache 2.0);
  - the full text of every common licence those files refer to by its path under
    /usr/share/common-licenses, so the texts stand on their own once installed elsewhere.

Each part's file starts with its name, the libraries it covers ("Libraries: ...") and where the
part comes from ("Source: " its makers and their site), what a reader of the licence needs;
where this script takes each text from is said here, not in the texts. Run it again whenever a
dependency changes, then commit the result:

    App/Resources/Licenses/collect-licenses.py [--check path/to/wendlow]

--check also makes sure that every library the given program needs (its NEEDED entries) is
covered by one of the texts, and fails otherwise.
"""

import json
import os
import re
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[2]
NPM_PACKAGE = ROOT / "node_modules" / "sherpa-onnx-linux-x64"
COMMON = Path("/usr/share/common-licenses")
# Debian's libuv1 (a dependency of cmake) carries the full texts of CC BY 4.0 and of the Expat
# (MIT) licence in its copyright file.
LIBUV_COPYRIGHT = Path("/usr/share/doc/libuv1/copyright")

# Part name, where it comes from, the Debian packages whose copyright file holds its text (the
# first one installed is used), and the libraries of the part.
DEBIAN_PARTS = [
    ("Qt", "the Qt Project, https://www.qt.io", ["libqt6core6"],
     ["libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6", "libQt6DBus.so.6",
      "libQt6Network.so.6", "libQt6PrintSupport.so.6", "libQt6OpenGL.so.6", "libQt6XcbQpa.so.6"]),
    ("FFmpeg", "the FFmpeg project, https://ffmpeg.org", ["libavcodec59"],
     ["libavformat.so.59", "libavcodec.so.59", "libavutil.so.57", "libswresample.so.4"]),
    ("PulseAudio", "the PulseAudio project, https://www.freedesktop.org/wiki/Software/PulseAudio/",
     ["libpulse0"], ["libpulse.so.0", "libpulse-simple.so.0"]),
    ("GLib", "the GNOME Project, https://gitlab.gnome.org/GNOME/glib",
     ["libglib2.0-0"], ["libglib-2.0.so.0", "libgobject-2.0.so.0", "libgio-2.0.so.0"]),
    ("libsndfile", "the libsndfile project, https://libsndfile.github.io/libsndfile/", ["libsndfile1"], ["libsndfile.so.1"]),
    ("libX11", "the X.Org Foundation, https://www.x.org", ["libx11-6"], ["libX11.so.6"]),
    ("libXi", "the X.Org Foundation, https://www.x.org", ["libxi6"], ["libXi.so.6"]),
    ("libXtst", "the X.Org Foundation, https://www.x.org", ["libxtst6"], ["libXtst.so.6"]),
    ("libxcb", "the XCB project, https://xcb.freedesktop.org", ["libxcb1"], ["libxcb.so.1"]),
    ("SQLite", "the SQLite project, https://www.sqlite.org", ["libsqlite3-0"], ["libsqlite3.so.0"]),
    ("OpenBLAS", "the OpenBLAS project, https://www.openblas.net",
     ["libopenblas0-pthread", "libopenblas0-openmp", "libopenblas0-serial"],
     ["libopenblas.so.0"]),
    ("OpenSSL", "the OpenSSL Project, https://www.openssl.org", ["libssl3"], ["libssl.so.3", "libcrypto.so.3"]),
    ("GNU C Library", "the GNU Project, https://www.gnu.org/software/libc/", ["libc6"],
     ["libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "ld-linux-x86-64.so.2"]),
    ("GCC runtime libraries", "the GNU Project, https://gcc.gnu.org", ["libstdc++6"], ["libstdc++.so.6", "libgcc_s.so.1"]),
]

ONNX_RUNTIME_COPYRIGHT = "Copyright (c) 2018 - present Microsoft Corporation"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def needed(binary):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run("readelf", "-d", str(binary)))


def stanza(copyright_file, licence):
    """The text of a "License: <name>" paragraph of a machine-readable Debian copyright file."""
    lines = copyright_file.read_text(encoding="utf-8").splitlines()
    for index, line in enumerate(lines):
        if line.strip() == f"License: {licence}":
            body = []
            for following in lines[index + 1:]:
                if not following.startswith((" ", "\t")):
                    break
                text = following[1:]
                body.append("" if text.strip() == "." else text)
            if body:
                return "\n".join(body).strip("\n") + "\n"
    raise SystemExit(f"collect-licenses: no full '{licence}' text in {copyright_file}")


def common_references(text):
    names = set()
    for match in re.finditer(r"/usr/share/common-licenses/([A-Za-z0-9.+-]+)", text):
        name = match.group(1).rstrip(".")
        path = COMMON / name
        if path.exists():
            names.add(path.resolve().name)
    return names


def header(name, libraries, source):
    lines = [name]
    if libraries:
        lines.append("Libraries: " + ", ".join(libraries))
    lines.append("Source: " + source)
    return "\n".join(lines) + "\n\n"


def write(name, text):
    path = HERE / f"{name}-LICENSE.txt"
    path.write_text(text, encoding="utf-8")
    return path


# Where each common licence comes from: its steward and the page of the licence.
COMMON_SOURCES = {
    "Apache-2.0": "the Apache Software Foundation, https://www.apache.org/licenses/LICENSE-2.0",
    "Artistic": "the Perl Foundation, https://dev.perl.org/licenses/artistic.html",
    "CC0-1.0": "Creative Commons, https://creativecommons.org/publicdomain/zero/1.0/",
    "GFDL-1.2": "the Free Software Foundation, https://www.gnu.org/licenses/old-licenses/fdl-1.2.html",
    "GFDL-1.3": "the Free Software Foundation, https://www.gnu.org/licenses/fdl-1.3.html",
    "GPL-1": "the Free Software Foundation, https://www.gnu.org/licenses/old-licenses/gpl-1.0.html",
    "GPL-2": "the Free Software Foundation, https://www.gnu.org/licenses/old-licenses/gpl-2.0.html",
    "GPL-3": "the Free Software Foundation, https://www.gnu.org/licenses/gpl-3.0.html",
    "LGPL-2": "the Free Software Foundation, https://www.gnu.org/licenses/old-licenses/lgpl-2.0.html",
    "LGPL-2.1": "the Free Software Foundation, https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html",
    "LGPL-3": "the Free Software Foundation, https://www.gnu.org/licenses/lgpl-3.0.html",
}


def collect():
    written = {}
    referenced = set()

    for name, source, packages, libraries in DEBIAN_PARTS:
        package = next((p for p in packages if (Path("/usr/share/doc") / p / "copyright").exists()), None)
        if package is None:
            raise SystemExit(f"collect-licenses: no copyright file for {name} ({', '.join(packages)})")
        text = (Path("/usr/share/doc") / package / "copyright").read_text(encoding="utf-8")
        referenced |= common_references(text)
        written[name] = write(name, header(name, libraries, source) + text)

    npm = json.loads((NPM_PACKAGE / "package.json").read_text(encoding="utf-8"))
    spdx = npm["license"]
    homepage = npm["homepage"].split("#")[0]
    engine_text = (
        header("sherpa-onnx " + npm["version"], ["libsherpa-onnx-c-api.so"], f"{npm['author']}, {homepage}")
        + f"sherpa-onnx is licensed under the {spdx} license, whose full text follows.\n\n"
        + (COMMON / spdx).read_text(encoding="utf-8"))
    written["sherpa-onnx"] = write("sherpa-onnx", engine_text)

    runtime_symbols = run("readelf", "--version-info", str(NPM_PACKAGE / "libonnxruntime.so"))
    versions = sorted(set(re.findall(r"VERS_([0-9]+\.[0-9]+\.[0-9]+)", runtime_symbols)),
                      key=lambda v: [int(n) for n in v.split(".")])
    runtime_version = versions[-1] if versions else ""
    runtime_text = (
        header(("ONNX Runtime " + runtime_version).strip(), ["libonnxruntime.so"],
               "Microsoft, https://onnxruntime.ai")
        + "ONNX Runtime is the inference library that sherpa-onnx runs on, and comes with it.\n\n"
        + "MIT License\n\n" + ONNX_RUNTIME_COPYRIGHT + "\n\n" + stanza(LIBUV_COPYRIGHT, "Expat"))
    written["ONNX Runtime"] = write("ONNX Runtime", runtime_text)

    parakeet_text = (
        header("Parakeet TDT 0.6B (speech model)", [], "NVIDIA, https://huggingface.co/nvidia/parakeet-tdt-0.6b-v3")
        + "NVIDIA Parakeet TDT 0.6B, versions 3 and 2, by NVIDIA Corporation, are licensed\n"
        + "under the Creative Commons Attribution 4.0 International license (CC BY 4.0).\n"
        + "Wendlow downloads the sherpa-onnx exports of these models with an int8 encoder\n"
        + "(csukuangfj/sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8 and -v2-int8),\n"
        + "converted from the NVIDIA NeMo checkpoints to ONNX and quantised by the k2-fsa\n"
        + "(next-gen Kaldi) project.\n\n"
        + stanza(LIBUV_COPYRIGHT, "CC-BY-4.0"))
    written["Parakeet"] = write("Parakeet", parakeet_text)

    qwen_text = (
        header("Qwen3 4B Instruct 2507 (AI cleanup model)", [],
               "the Qwen team of Alibaba Cloud, https://huggingface.co/Qwen/Qwen3-4B-Instruct-2507")
        + "Qwen3-4B-Instruct-2507, by the Qwen team of Alibaba Cloud, is licensed under the\n"
        + "Apache License, Version 2.0. Wendlow downloads its 4-bit MLX conversion\n"
        + "(mlx-community/Qwen3-4B-Instruct-2507-4bit).\n\n"
        + (COMMON / "Apache-2.0").read_text(encoding="utf-8"))
    written["Qwen3"] = write("Qwen3", qwen_text)

    for name in sorted(referenced):
        if name not in COMMON_SOURCES:
            raise SystemExit(f"collect-licenses: say where the {name} license comes from in COMMON_SOURCES")
        text = (f"{name}\nSource: {COMMON_SOURCES[name]}\n\n"
                f"The {name} license in full, which the licenses of some parts refer to.\n\n"
                + (COMMON / name).read_text(encoding="utf-8"))
        written[name] = write(name, text)

    # Texts of parts that are no longer collected do not linger.
    for stale in HERE.glob("*-LICENSE.txt"):
        if stale not in written.values():
            stale.unlink()
    return written


def check(binary):
    covered = set()
    for path in HERE.glob("*.txt"):
        for line in path.read_text(encoding="utf-8").splitlines()[:4]:
            if line.startswith("Libraries: "):
                covered |= {name.strip() for name in line[len("Libraries: "):].split(",")}
    missing = [library for library in needed(binary) if library not in covered]
    if missing:
        raise SystemExit("collect-licenses: no licence text for " + ", ".join(missing))


def main(arguments):
    written = collect()
    print(f"collect-licenses: {len(written)} texts in {os.path.relpath(HERE)}")
    if len(arguments) == 2 and arguments[0] == "--check":
        check(Path(arguments[1]))
        print("collect-licenses: every library of", arguments[1], "has its text")
    elif arguments:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
