#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fences a test that runs with the caller's HOME: the plug-in keeps presets and settings
under the home folder, so every test must name a home of its own inside the build folder."""
import json
import os
import subprocess
import sys

ctest, build = sys.argv[1], os.path.realpath(sys.argv[2])
listing = json.loads(subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True,
                                    capture_output=True, text=True).stdout)
failures = []
for test in listing["tests"]:
    environment = []
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            environment = prop["value"]
    homes = [e.split("=", 1)[1] for e in environment if e.startswith("HOME=")]
    if not homes or not os.path.realpath(homes[-1]).startswith(build + os.sep):
        failures.append(test["name"])
if failures:
    print("tests that run with the caller's HOME:", ", ".join(failures))
    sys.exit(1)
print(len(listing["tests"]), "tests, each with a home inside the build folder")
