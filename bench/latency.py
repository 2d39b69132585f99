#!/usr/bin/env python3
"""Input to screen: the time from an XTEST event to the first changed pixel,
on one private X server (Xvfb), for every contender in turn, each --reps
times (bench/latencyprobe.cpp sends the events and polls the pixels):

  wheel        a wheel notch over the map view, ours and Tiled's (both
               scroll the view; down and up in turn)
  click        a left click on a cell of ours (the cell takes the tile)
  key          Space in ours (the preview shows the next tile)
  sdl_floor    a wheel notch over sdlfloor, a bare SDL2 program that fills
               its whole window surface and updates it on each event

The windows lie side by side, so that none covers another; ours has the
keyboard focus. Tiled opens the example map, converted by bkmtool to TMX,
at 100 %.

  latency.py --bin BUILD/bin --assets ASSETS [--reps N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import desktop

# The client area of ours (editor/mapview.h): the view at (50, 50), 594 x
# 668; the preview at (700, 50), 100 x 100.
OUR_WHEEL = "347,384:343,50,8,668"
OUR_CLICK = "200,200:192,192,16,16"
OUR_KEY = "347,384:700,50,100,100"
# Tiled's window at this size has its map view between its docks, from
# about x 550 to 910 and y 90 to 850.
TILED_SIZE = (1200, 900)
TILED_WHEEL = "730,450:726,150,8,600"


def window_of(pattern, seconds=20):
    return desktop.poll(seconds, lambda: desktop.window_named(pattern), step=0.1)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def summary(times):
    return statistics.median(times), percentile(times, 0.95)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--reps", type=int, default=50)
    args = parser.parse_args()
    desktop.BIN = os.path.abspath(args.bin)
    if not shutil.which("tiled"):
        sys.exit("latency.py: tiled is not installed")

    server, display = desktop.start_xvfb(screen="2400x1600x24")
    os.environ["DISPLAY"] = display
    desktop.DISPLAY = display
    root = tempfile.mkdtemp(prefix="jov-latency.")
    programs = []
    try:
        work = desktop.copy_work(root, args.assets)
        tmx = os.path.join(root, "example.tmx")
        subprocess.run([os.path.join(desktop.BIN, "bkmtool"), "convert", "-t",
                        os.path.join(work, "tiles", "worldtile.png"),
                        os.path.join(work, "maps", "example.bkm"), tmx], check=True)

        # The pointer starts off every window, as a person's would.
        desktop.xdotool("mousemove", "2399", "1599")
        ours = desktop.Contender([os.path.join(desktop.BIN, "mapeditor")], work,
                                 desktop.fresh_env(root, "ours"), desktop.OUR_PIXELS)
        programs.append(ours)
        tiled_env = desktop.fresh_env(root, "tiled")
        programs.append(subprocess.Popen(["tiled", tmx], cwd=root, env=tiled_env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        programs.append(subprocess.Popen([os.path.join(desktop.BIN, "sdlfloor")], env=dict(os.environ),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        tiled = window_of("example.tmx")
        floor = window_of("^sdlfloor$")
        if not tiled or not floor:
            raise RuntimeError("latency: " + ("tiled" if not tiled else "sdlfloor") + " showed no window")
        our_window = str(int(ours.window, 16))
        desktop.xdotool("windowmove", our_window, "0", "0")
        desktop.xdotool("windowmove", floor, "0", "800")
        desktop.xdotool("windowmove", tiled, "1100", "0", "windowsize", tiled, *map(str, TILED_SIZE))
        time.sleep(2.0)
        # Tiled fits a new map to its view: Ctrl+0 shows it at 100 %.
        desktop.xdotool("windowfocus", "--sync", tiled, "key", "ctrl+0")
        time.sleep(1.0)
        desktop.xdotool("windowfocus", "--sync", our_window)
        time.sleep(0.3)

        tiled_wheel = TILED_WHEEL
        cases = [f"ours_wheel:{ours.window}:wheel:{OUR_WHEEL}",
                 f"tiled_wheel:{hex(int(tiled))}:wheel:{tiled_wheel}",
                 f"sdl_floor:{hex(int(floor))}:wheel:512,384:0,380,1024,8",
                 f"ours_click:{ours.window}:click:{OUR_CLICK}",
                 f"ours_key:{ours.window}:key:{OUR_KEY}"]
        out = subprocess.run([os.path.join(desktop.BIN, "latencyprobe"), "--reps", str(args.reps)] + cases,
                             check=True, stdout=subprocess.PIPE, text=True).stdout
    finally:
        for program in reversed(programs):
            if isinstance(program, desktop.Contender):
                program.close()
            else:
                program.terminate()
                program.wait(timeout=30)
        server.terminate()
        server.wait()
        shutil.rmtree(root, ignore_errors=True)

    results = {}
    for line in out.splitlines():
        name, *values = line.split()
        times = [float(v) for v in values if v != "miss"]
        misses = len(values) - len(times)
        print(f"{name}: {len(times)} events" + (f", {misses} without a change" if misses else "")
              + (": median {:.2f} ms, p95 {:.2f} ms".format(*summary(times)) if times else ""))
        if times:
            results[name] = summary(times)

    def ratio(name, anchor, label):
        if name not in results or anchor not in results:
            print(f"RATIO latency-wheel ours/{label} = n/a")
            return
        (m, p), (am, ap) = results[name], results[anchor]
        print(f"RATIO latency-wheel ours/{label} = {m / am:.3f} (medians {m:.2f} ms / {am:.2f} ms; "
              f"p95 {p:.2f} ms / {ap:.2f} ms)")

    ratio("ours_wheel", "tiled_wheel", "tiled")
    ratio("ours_wheel", "sdl_floor", "sdl_floor")
    for name, label in (("ours_click", "click"), ("ours_key", "key")):
        if name in results:
            print(f"LATENCY {label} median = {results[name][0]:.2f} ms p95 = {results[name][1]:.2f} ms")
        else:
            print(f"LATENCY {label} median = n/a p95 = n/a")


if __name__ == "__main__":
    main()
