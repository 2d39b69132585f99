#!/usr/bin/env python3
"""bkmtool's benchmarks, as whole processes on the bundled example map:

    bkmtool_bench.py BUILD_BIN ASSETS [REPS]

render of the map against tmxrasterizer drawing our .tmx of it (each at its
default PNG settings) and against libpng encoding the same picture alone;
then export and render of 1, 10, 100 and 1000 maps in one call, per map
against one map, and the speed-up of all cores over one. Prints RATIO
lines (below 1 we are faster, or the cost per map shrinks)."""

import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

COUNTS = [1, 10, 100, 1000]


def run(args, **kwargs):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


def timed(args, env=None):
    """Wall seconds and CPU seconds (user + system) of one process."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    run(args, env=env)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def median_of(reps, commands):
    """Medians of the commands' wall times, repetitions interleaved."""
    times = {name: [] for name in commands}
    for _ in range(reps):
        for name, (args, env) in commands.items():
            times[name].append(timed(args, env)[0])
    return {name: statistics.median(values) for name, values in times.items()}


def ratio(name, value):
    print(f"RATIO {name} = {value:.3f}")


def main():
    bin_dir, assets = sys.argv[1], sys.argv[2]
    reps = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    bkmtool = os.path.join(bin_dir, "bkmtool")
    anchor = os.path.join(bin_dir, "encode_anchor")
    tmxrasterizer = shutil.which("tmxrasterizer")
    cores = os.cpu_count() or 1
    work = tempfile.mkdtemp(prefix="bkmbench-")
    try:
        tileset = os.path.join(work, "tiles", "worldtile.png")
        os.makedirs(os.path.dirname(tileset))
        shutil.copy(os.path.join(assets, "tiles", "worldtile.png"), tileset)
        example = os.path.join(work, "example.bkm")
        shutil.copy(os.path.join(assets, "maps", "example.bkm"), example)
        tmx = os.path.join(work, "example.tmx")
        run([bkmtool, "convert", example, tmx, "-t", tileset])
        ours_png = os.path.join(work, "ours.png")
        render = [bkmtool, "render", example, "-t", tileset, "-o", ours_png]
        commands = {"ours": (render, None)}
        if tmxrasterizer:
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            commands["tmxrasterizer"] = ([tmxrasterizer, tmx, os.path.join(work, "theirs.png")], env)
        medians = median_of(reps, commands)
        print(f"render/map ours: {medians['ours'] * 1000:.1f} ms")
        if tmxrasterizer:
            print(f"render/map tmxrasterizer: {medians['tmxrasterizer'] * 1000:.1f} ms")
            ratio("render/map ours/tmxrasterizer", medians["ours"] / medians["tmxrasterizer"])
        else:
            print("RATIO render/map ours/tmxrasterizer = n/a (install Debian's tiled)")
        encode = {}
        for line in subprocess.run([anchor, ours_png, str(reps)], check=True, capture_output=True,
                                   text=True).stdout.split("\n"):
            if line:
                key, seconds = line.split()
                encode[key] = float(seconds)
        print(f"libpng encode alone: {encode['default'] * 1000:.1f} ms at its defaults, "
              f"{encode['same_settings'] * 1000:.1f} ms unfiltered at level 3")
        ratio("render/map ours/libpng_encode", medians["ours"] / encode["default"])
        ratio("render/map ours/libpng_encode_same_settings", medians["ours"] / encode["same_settings"])

        # How the cost grows with the number of maps in one call.
        maps_dir = os.path.join(work, "maps")
        os.makedirs(maps_dir)
        names = []
        for i in range(max(COUNTS)):
            name = os.path.join(maps_dir, f"m{i:04d}.bkm")
            shutil.copy(example, name)
            names.append(name)
        for command in ["export", "render"]:
            per_map = {}
            for count in COUNTS:
                out = os.path.join(work, f"out-{command}-{count}")
                args = [bkmtool, command, *names[:count], "-d", out]
                if command == "render":
                    args += ["-t", tileset]
                # Fewer repetitions of the large calls: their own count averages.
                times = []
                cpu = 0.0
                for _ in range(max(1, reps // max(1, count // 10))):
                    shutil.rmtree(out, ignore_errors=True)
                    wall, used = timed(args)
                    times.append(wall)
                    cpu = used
                per_map[count] = statistics.median(times) / count
                print(f"{command}/{count}maps: {per_map[count] * 1000:.2f} ms per map, "
                      f"{cpu / statistics.median(times):.1f} of {cores} cores busy")
                shutil.rmtree(out, ignore_errors=True)
            for count in COUNTS[1:]:
                ratio(f"{command}/{count}maps ours/1map", per_map[count] / per_map[1])
            out = os.path.join(work, f"out-{command}-serial")
            args = [bkmtool, command, *names, "-d", out, "-j", "1"]
            if command == "render":
                args += ["-t", tileset]
            serial, _ = timed(args)
            shutil.rmtree(out, ignore_errors=True)
            print(f"{command}/1000maps on one core: {serial:.2f} s; "
                  f"speed-up of {cores} cores: {serial / (per_map[1000] * 1000):.2f}")
            ratio(f"{command}/1000maps allcores/onecore", per_map[1000] * 1000 / serial)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
