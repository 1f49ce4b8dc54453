#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes cmake/plugin-code-order.txt, the order in which gold lays out the plug-in's hot code
(cmake/DorvikCodeLayout.cmake says why).

It profiles a built LV2 bundle with callgrind in the lean lilv host (the default patch, 64
sample blocks), keeps the plug-in's functions that run in at least one block in --every
(32 unless set), and lists their sections in the order a block first reaches them: a walk
of the call graph from the host's block call, each function's callees taken in the order of
their call sites. Functions that run in most blocks come first, the ones that run now and
then (an analysis hop, an estimate) after them, so the code of an ordinary block stays in
one stretch.

The list names sections, not addresses: after a change it still links, and a function that
was renamed or is gone is simply not found (gold ignores names it has no section for). Run
this again when the per-block code changes much:

    cmake --build build --target DorvikKalune_LV2 dk-lilv-bench
    scripts/plugin-code-order.py --build build

Needs valgrind (not installed by scripts/install-deps.sh: only this script uses it) and
sox for the input. --profile takes an existing callgrind file instead (one made with
--dump-instr=yes --compress-pos=no --compress-strings=no --demangle=no).
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BLOCK_CALL = "dk_run_block"
PLUGIN_OBJECT = "Kalune.so"


def profile(build, seconds, out):
    bundle = os.path.join(build, "DorvikKalune_artefacts", "Release", "LV2", "Dorvik Kalune.lv2")
    bench = os.path.join(build, "benchmarks", "dk-lilv-bench")
    for path in (bundle, bench):
        if not os.path.exists(path):
            sys.exit(f"plugin-code-order: {path} is missing; build DorvikKalune_LV2 and dk-lilv-bench first")
    voice = os.path.join(os.path.dirname(out), "voice48.wav")
    subprocess.run(["sox", os.path.join(ROOT, "resources", "voice", "voice-sample.wav"), "-r", "48000", "-c", "1",
                    "-e", "floating-point", "-b", "32", voice], check=True)
    subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=" + BLOCK_CALL, "--dump-instr=yes",
                    "--compress-pos=no", "--compress-strings=no", "--demangle=no", "--callgrind-out-file=" + out,
                    bench, "--bundle", os.path.abspath(bundle), "--input", voice, "--block", "64", "--seconds",
                    str(seconds), "--runs", "1"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_profile(path):
    """Each function's object, calls into it, and call sites (address, callee, calls)."""
    objects, calls_in, sites = {}, collections.Counter(), collections.defaultdict(list)
    ob = fn = cob = cfn = None
    pending = None
    with open(path) as f:
        for line in f:
            if pending is not None:
                sites[fn].append((int(line.split()[0], 16), pending[0], pending[1]))
                pending = None
            elif line.startswith("ob="):
                ob = line[3:].strip()
            elif line.startswith("fn="):
                fn = line[3:].strip().split("'")[0]
                objects.setdefault(fn, ob)
            elif line.startswith("cob="):
                cob = line[4:].strip()
            elif line.startswith("cfn="):
                cfn = line[4:].strip().split("'")[0]
            elif line.startswith("calls="):
                count = int(line[6:].split()[0])
                calls_in[cfn] += count
                objects.setdefault(cfn, cob or ob)
                pending = (cfn, count)
                cob = None
    return objects, calls_in, sites


def first_reached(root, sites, wanted):
    """The wanted functions in the order a walk from root first reaches them."""
    order, seen = [], {root}
    stack = [root]
    while stack:
        fn = stack.pop()
        if fn != root:
            order.append(fn)
        callees = []
        for _, callee, _ in sorted(sites.get(fn, ())):
            if callee in wanted and callee not in seen:
                seen.add(callee)
                callees.append(callee)
        stack.extend(reversed(callees))
    return order


def sections(symbol):
    # A function's code split off as unlikely (foo.cold) sits in .text.unlikely.foo.
    if symbol.endswith(".cold"):
        return [".text.unlikely." + symbol[: -len(".cold")]]
    return [".text." + symbol, ".text.hot." + symbol]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--profile", help="an existing callgrind file instead of a new run")
    parser.add_argument("--seconds", type=int, default=3)
    parser.add_argument("--every", type=float, default=32, help="keep functions running once in this many blocks")
    parser.add_argument("--output", default=os.path.join(ROOT, "cmake", "plugin-code-order.txt"))
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        path = args.profile
        if path is None:
            path = os.path.join(scratch, "callgrind.out")
            profile(args.build, args.seconds, path)
        objects, calls_in, sites = read_profile(path)
    if BLOCK_CALL not in sites:
        sys.exit(f"plugin-code-order: no {BLOCK_CALL} in the profile")
    # The host's block call runs the plug-in's run function once a block.
    blocks = max(count for _, _, count in sites[BLOCK_CALL])
    ours = {fn for fn, ob in objects.items() if ob and ob.endswith(PLUGIN_OBJECT)}
    every_block = {fn for fn in ours if calls_in[fn] >= blocks / 2}
    now_and_then = {fn for fn in ours if calls_in[fn] * args.every >= blocks} - every_block
    order = first_reached(BLOCK_CALL, sites, every_block)
    order += first_reached(BLOCK_CALL, sites, every_block | now_and_then)
    order = list(dict.fromkeys(fn for fn in order if fn in every_block or fn in now_and_then))

    with open(args.output, "w") as out:
        out.write("# Written by scripts/plugin-code-order.py: gold's section order for the plug-in.\n")
        for fn in order:
            for name in sections(fn):
                out.write(name + "\n")
    print(f"plugin-code-order: {len(order)} functions ({len(every_block)} run every block) from {blocks} blocks"
          f" -> {os.path.relpath(args.output)}")


if __name__ == "__main__":
    main()
