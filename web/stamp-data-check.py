#!/usr/bin/env python3
"""Stamps a web program with what its data package must be.

Run after each link of a program built with --preload-file: appends to site/<program>.js the size
and CRC-32 of site/<program>.data beside it, as Module.tirvDataCheck. The page (web/tirv-page.js)
downloads the package itself and refuses one that differs, naming it, before the program may
start: a package cut short or changed on its way would otherwise load and play with pictures that
do not decode.

    stamp-data-check.py build-web/site/tirv.js
"""
import pathlib
import sys
import zlib

MARK = "// data package check (web/stamp-data-check.py)"


def main():
    program = pathlib.Path(sys.argv[1])
    data = program.with_suffix(".data")
    package = data.read_bytes()
    stamp = 'Module["tirvDataCheck"] = {"name": "%s", "size": %d, "crc32": %d};' % (
        data.name, len(package), zlib.crc32(package))
    # A program linked again has no stamp yet; one stamped twice keeps a single, current stamp.
    text = program.read_text(encoding="utf-8")
    text = text.split("\n" + MARK + "\n")[0]
    program.write_text(text + "\n" + MARK + "\n" + stamp + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
