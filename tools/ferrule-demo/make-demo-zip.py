#!/usr/bin/env python3
"""Writes Manual.zip of Ferrule's demo packages (apps/ferrule/demo) from fixed texts.

Usage: make-demo-zip.py [DEMO_FOLDER]   (default: apps/ferrule/demo of this tree)

Entries carry a fixed date, so the same script always writes the same bytes.
"""
import os
import sys
import zipfile

ENTRIES = [
    ("Manual/Index.txt", "Quellbay Manual\n\n1. Getting started\n2. Sounds and presets\n"),
    ("Manual/GettingStarted.txt", "Switch the unit on and wait for the package list.\n"),
    ("Manual/Sounds.txt", "The sounds live in C:\\Tarnholt\\Sounds after their package is installed.\n"),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    demo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "apps", "ferrule", "demo")
    path = os.path.join(demo, "Manual.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in ENTRIES:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, text)
    print(path)


if __name__ == "__main__":
    main()
