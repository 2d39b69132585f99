#!/usr/bin/env python3
"""bkmtool's git subcommands as whole processes, on the bundled example map:

    bkmtool_git_bench.py BUILD_BIN ASSETS [REPS]

diff of two maps (three cells apart) against cmp of the same two files,
process start included in both; then merge of 1000 triples (each side
painting cells of its own, so every merge is clean) in one call, over all
the processors bkmtool may run on against one. Prints RATIO lines (below 1
we are faster, or all cores beat one)."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bkmtool_bench import ratio

TRIPLES = 1000
HEADER = 12  # the map file's header; then the cells, 4 bytes each


def painted(data, cells):
    """The map file's bytes with these (cell index, tile) set."""
    out = bytearray(data)
    for index, tile in cells:
        out[HEADER + 4 * index:HEADER + 4 * index + 4] = tile.to_bytes(4, "little", signed=True)
    return bytes(out)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def wall(args, expect):
    start = time.perf_counter()
    code = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    seconds = time.perf_counter() - start
    if code != expect:
        sys.exit(f"{' '.join(args[:3])} ...: exit {code}, expected {expect}")
    return seconds


def main():
    bin_dir, assets = sys.argv[1], sys.argv[2]
    reps = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    bkmtool = os.path.join(bin_dir, "bkmtool")
    cores = len(os.sched_getaffinity(0))
    with open(os.path.join(assets, "maps", "example.bkm"), "rb") as f:
        example = f.read()
    work = tempfile.mkdtemp(prefix="bkmgitbench-")
    try:
        a = os.path.join(work, "a.bkm")
        b = os.path.join(work, "b.bkm")
        write(a, example)
        write(b, painted(example, [(100, 7), (2000, 8), (5000, 9)]))
        # Both exit 1: the files differ. Short processes: more repetitions,
        # interleaved.
        times = {"ours": [], "cmp": []}
        for _ in range(max(50, reps * 10)):
            times["ours"].append(wall([bkmtool, "diff", a, b], 1))
            times["cmp"].append(wall(["cmp", a, b], 1))
        ours, cmp = statistics.median(times["ours"]), statistics.median(times["cmp"])
        print(f"diff/map ours: {ours * 1000:.2f} ms, cmp: {cmp * 1000:.2f} ms")
        ratio("diff/map ours/cmp", ours / cmp)

        maps = os.path.join(work, "maps")
        os.makedirs(maps)
        args = []
        for i in range(TRIPLES):
            names = [os.path.join(maps, f"{side}{i:04d}.bkm") for side in ("base", "ours", "theirs")]
            write(names[0], example)
            write(names[1], painted(example, [(i, 1)]))
            write(names[2], painted(example, [(i + 2000, 2)]))
            args += names
        out = os.path.join(work, "merged")
        serial, parallel = [], []
        for _ in range(max(5, reps // 2)):
            for jobs, times in ((1, serial), (cores, parallel)):
                shutil.rmtree(out, ignore_errors=True)
                times.append(wall([bkmtool, "merge", *args, "-d", out, "-j", str(jobs)], 0))
        one, every = statistics.median(serial), statistics.median(parallel)
        print(f"merge/{TRIPLES}maps: {one:.2f} s on one core, {every:.2f} s on {cores}")
        ratio(f"merge/{TRIPLES}maps allcores/onecore", every / one)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
