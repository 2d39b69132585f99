#!/usr/bin/env python3
"""Reads jovbench's JSON output and prints one line per pair:

    RATIO <operation> ours/<anchor> = <median ours / median anchor>

Below 1 we are faster. Benchmarks are named <operation>/<case>; an anchor
is measured on the same case (same bytes, same sizes)."""

import json
import sys

SIZES = ["32x32", "1024x768", "594x668", "2048x2592"]

# (our benchmark, anchor benchmark)
PAIRS = []
for size in SIZES:
    PAIRS += [
        (f"blitAlpha/{size}", f"pixman_over/{size}"),
        (f"blitAlpha/{size}", f"sdl_blend/{size}"),
        (f"blitAlpha/{size}", f"memcpy/{size}"),
        (f"blit/{size}", f"memcpy/{size}"),
    ]
PAIRS += [
    ("scaleBilinear/32to100", "pixman_bilinear/32to100"),
    ("tileCut/tile", "pixman_tileCut/tile"),
    # The canvas is 2048 x 2592 pixels, 21.2 MB.
    ("rebuildCanvas/2048x2592", "memcpy/2048x2592"),
    # A frame writes every byte of the 1024 x 768 back buffer. The headless
    # present records the whole client area, so draw is also timed without
    # it (draw-present).
    ("draw/1024x768", "memcpy/1024x768"),
    ("draw-present/1024x768", "memcpy/1024x768"),
    # The same copy right after a present, in the caches a frame finds.
    ("draw-present/1024x768", "memcpy_after_present/1024x768"),
    # The same frame zoomed out to 1/4 and 1/2 and in to 2.
    ("draw-present/zoom-1/4", "memcpy_after_present/1024x768"),
    ("draw-present/zoom-1/2", "memcpy_after_present/1024x768"),
    ("draw-present/zoom-2", "memcpy_after_present/1024x768"),
    # The frame that changes the zoom, against a copy of the whole canvas.
    ("zoom-step/1024x768", "memcpy/2048x2592"),
    # A tile painted with the half and quarter canvases kept up to date,
    # against the full canvas alone.
    ("paint-cell-zoomed/32x32", "paint-cell/32x32"),
    ("init/bundled", "libpng_decode/bundled"),
    ("reload/bundled", "libpng_decode/bundled"),
]

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(report):
    result = {}
    for run in report.get("benchmarks", []):
        if run.get("error_occurred"):
            continue
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        ns = run["real_time"] * TO_NS[run.get("time_unit", "ns")]
        # Manually timed benchmarks carry a suffix; their time is the manual one.
        name = run["run_name"].removesuffix("/manual_time")
        # A lone run (no repetitions) stands for its own median.
        if run.get("run_type") == "aggregate" or name not in result:
            result[name] = ns
    return result


def main():
    with open(sys.argv[1]) as f:
        times = medians(json.load(f))
    for ours, anchor in PAIRS:
        if ours not in times or anchor not in times:
            missing = ours if ours not in times else anchor
            print(f"RATIO {ours} ours/{anchor.split('/')[0]} = n/a ({missing} not measured)")
            continue
        ratio = times[ours] / times[anchor]
        print(f"RATIO {ours} ours/{anchor.split('/')[0]} = {ratio:.3f}")


if __name__ == "__main__":
    main()
