#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader finds of the running program over AT-SPI.
# Usage: screen_reader.py controls | message
import sys
import time

import pyatspi


def program():
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "orbek-prk":
                return app
        time.sleep(0.1)
    sys.exit("FAIL: the program is not on the accessibility bus")


def nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)


def seen(root):
    return {(node.getRoleName(), node.name) for node in nodes(root)}


def find(expected, timeout=10):
    deadline = time.time() + timeout
    while True:
        found = seen(program())
        missing = [item for item in expected if item not in found]
        if not missing or time.time() > deadline:
            return missing
        time.sleep(0.2)


CONTROLS = [
    ("frame", "ORBEK-PlattenRechner"),
    ("text", "Cylinders"), ("text", "Heads"), ("text", "Sectors"),
    ("text", "Capacity (Bytes)"), ("text", "Capacity (MB)"),
    ("panel", "Capacity-Angabe in:"), ("panel", "Berechnung durchführen  für:"),
    ("radio button", "Byte"), ("radio button", "MegaByte (MB)"),
    ("radio button", "Cylinders"), ("radio button", "Capacity"),
    ("push button", "Berechnen"), ("push button", "Ende"),
    ("menu item", "Datei"), ("menu item", "Auswertung..."), ("menu item", "Info über ORBEK-PRK"),
]
MESSAGE = [
    ("alert", "ORBEK-PRK"),
    ("label", "Fehler beim Cylinder-Wert!\nBerechnung abgebrochen!"),
    ("push button", "OK"),
]

what = sys.argv[1]
missing = find(CONTROLS if what == "controls" else MESSAGE)
if missing:
    sys.exit("FAIL: not found by a screen reader: %s" % missing)
print("PASS: a screen reader finds the %s" % ("controls by name" if what == "controls"
                                            else "message box and its text"))
