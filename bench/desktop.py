#!/usr/bin/env python3
"""The editor as a designer meets it, beside Tiled, as whole processes on a
private X server (Xvfb -displayfd), each contender several times,
interleaved:

  startup  exec to the first composed frame on the screen (startprobe polls
           the window's pixels about every millisecond). Ours: the sampled
           pixels of the view, the preview and the background hold the
           colours they keep. Tiled: its main window is viewable and its
           client area is no longer blank (eight rows across it not all one
           colour).
  idle     processor time over the 10 s that follow the settled first frame.
  memory   resident set after start-up, and after opening the example map
           through the program's own Open dialog and painting 100 cells.
  frame    mapeditor_frametimer: one dirty frame (compose, caption, present)
           while a held mouse button paints, against a copy of the back
           buffer's bytes made right after it.

Tiled runs with a fresh HOME and XDG folders each time, so no earlier
session shows. It opens the same map, written as TMX with the same tileset.

  desktop.py --bin BUILD/bin --assets ASSETS [--reps N] [--idle SECS]
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

MAP_COLUMNS = 64
MAP_ROWS = 81
TITLE = "Brisoka Level Ed - v.1 (BETA)"
# Client pixels the first frame sets: in the view, in the preview, on the
# background.
OUR_PIXELS = ["60,60", "750,100", "10,10"]


def run(*args, **kw):
    return subprocess.run(list(args), check=False, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, **kw)


def xdotool(*args):
    return run("xdotool", *args).stdout.strip()


def poll(seconds, check, step=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    return None


def start_xvfb(screen="1280x1024x24"):
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        server.kill()
        sys.exit("desktop.py: Xvfb did not start")
    return server, ":" + number.decode().strip()


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime, stime, cutime, cstime are fields 14..17 (1-based); fields[0] is field 3.
    return sum(int(f) for f in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def write_tmx(bkm, tileset, path):
    """The example map as Tiled reads it: the same cells and tileset."""
    with open(bkm, "rb") as f:
        data = f.read()[12:]
    cells = struct.unpack(f"<{MAP_COLUMNS * MAP_ROWS}i", data[:4 * MAP_COLUMNS * MAP_ROWS])
    with open(tileset, "rb") as f:
        width, height = struct.unpack(">II", f.read(24)[16:24])
    columns = width // 32
    rows = [",".join(str(cells[c * MAP_ROWS + r] + 1) for c in range(MAP_COLUMNS)) for r in range(MAP_ROWS)]
    with open(path, "w") as f:
        f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width="{MAP_COLUMNS}" height="{MAP_ROWS}" tilewidth="32" tileheight="32" infinite="0" nextlayerid="2" nextobjectid="1">
 <tileset firstgid="1" name="worldtile" tilewidth="32" tileheight="32" tilecount="{columns * (height // 32)}" columns="{columns}">
  <image source="{os.path.abspath(tileset)}" width="{width}" height="{height}"/>
 </tileset>
 <layer id="1" name="cells" width="{MAP_COLUMNS}" height="{MAP_ROWS}">
  <data encoding="csv">
{("," + chr(10)).join(rows)}
</data>
 </layer>
</map>
""")


class Contender:
    """One start of a program under startprobe; ends it on close."""

    def __init__(self, command, cwd, env, pixels=()):
        args = [os.path.join(BIN, "startprobe"), "--quiet", "1"]
        for pixel in pixels:
            args += ["--pixel", pixel]
        self.probe = subprocess.Popen(args + ["--"] + command, cwd=cwd, env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.probe.stdout.readline()
        self.report = dict(kv.split("=", 1) for kv in line.split())
        if "pid" not in self.report:
            self.close()
            raise RuntimeError(f"{command[0]}: no window came up")
        self.pid = int(self.report["pid"])
        self.window = self.report["window"]

    def close(self):
        if self.probe.stdin:
            self.probe.stdin.close()
        self.probe.wait(timeout=30)


def window_named(name):
    found = xdotool("search", "--onlyvisible", "--name", name)
    return found.split()[0] if found else None


def focused_name():
    focus = xdotool("getwindowfocus")
    return xdotool("getwindowname", focus) if focus else ""


def paint_ours(contender):
    """Ctrl+O, the example map, then 100 left clicks on distinct cells."""
    xdotool("windowfocus", "--sync", contender.window)
    for _ in range(3):
        # Ctrl held across the editor's keyboard readings, as fingers hold it.
        xdotool("keydown", "ctrl", "sleep", "0.05", "key", "o", "sleep", "0.1", "keyup", "ctrl")
        if poll(10, lambda: focused_name() == "Open Brisoka Map"):
            break
    else:
        raise RuntimeError("ours: the Open dialog did not come up")
    xdotool("key", "ctrl+l")
    xdotool("type", "--delay", "10", "example.bkm")
    xdotool("key", "Return")
    if not poll(10, lambda: xdotool("getwindowfocus") == str(int(contender.window, 16))):
        raise RuntimeError("ours: the editor did not get the focus back")
    time.sleep(0.3)
    for i in range(100):
        # Cells of the view (50..644, 50..718), one per click.
        x = 50 + 16 + (i % 10) * 50
        y = 50 + 16 + (i // 10) * 60
        xdotool("mousemove", "--window", contender.window, str(x), str(y), "click", "1")
        time.sleep(0.02)
    time.sleep(0.5)


def paint_tiled(contender):
    """Ctrl+O, the same map as TMX, one tile picked, 100 clicks on the map."""
    xdotool("windowfocus", "--sync", contender.window)
    for _ in range(3):
        xdotool("key", "ctrl+o")
        if poll(10, lambda: focused_name().startswith("Open File")):
            break
    else:
        raise RuntimeError("tiled: the Open dialog did not come up")
    xdotool("type", "--delay", "10", TMX)
    xdotool("key", "Return")
    if not poll(15, lambda: "example.tmx" in xdotool("getwindowname", str(int(contender.window, 16)))):
        raise RuntimeError("tiled: the map did not open")
    time.sleep(1.0)
    # The default layout on a 1280 x 1024 screen: the tileset dock at the
    # right, the map view in the middle, the stamp brush chosen.
    xdotool("mousemove", "1155", "573", "click", "1")
    time.sleep(0.2)
    for i in range(100):
        x = 580 + (i % 10) * 35
        y = 150 + (i // 10) * 45
        xdotool("mousemove", str(x), str(y), "click", "1")
        time.sleep(0.02)
    time.sleep(0.5)
    if "*" not in xdotool("getwindowname", str(int(contender.window, 16))):
        raise RuntimeError("tiled: painting changed nothing")


def copy_work(root, assets):
    """A working folder under root with copies of the bundled data."""
    work = os.path.join(root, "work")
    os.makedirs(work)
    for folder in ("tiles", "images", "maps"):
        shutil.copytree(os.path.join(assets, folder), os.path.join(work, folder))
    return work


def fresh_env(root, name):
    home = tempfile.mkdtemp(prefix=name + "-home.", dir=root)
    env = dict(os.environ, DISPLAY=DISPLAY, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_STATE_HOME=os.path.join(home, ".local/state"), XDG_RUNTIME_DIR=home)
    os.chmod(home, 0o700)
    return env


def measure(name, idle_seconds, root, our_env):
    if name == "ours":
        command, cwd, env, pixels = [os.path.join(BIN, "mapeditor")], WORK, our_env, OUR_PIXELS
    else:
        command, cwd, env, pixels = ["tiled"], root, fresh_env(root, "tiled"), ()
    contender = Contender(command, cwd, env, pixels)
    try:
        r = contender.report
        startup = float(r["final"] if name == "ours" else r["nonblank"])
        cpu0 = cpu_seconds(contender.pid)
        time.sleep(idle_seconds)
        idle = (cpu_seconds(contender.pid) - cpu0) / idle_seconds * 100
        rss_start = rss_kib(contender.pid)
        (paint_ours if name == "ours" else paint_tiled)(contender)
        rss_painted = rss_kib(contender.pid)
    finally:
        contender.close()
        # Ended by a signal, ours keeps its unsaved cells for the next start
        # to offer; the next repetition starts as a clean session.
        if name == "ours":
            shutil.rmtree(os.path.join(our_env["XDG_STATE_HOME"], "brisoka-level-ed", "recovery"), ignore_errors=True)
    return {"startup": startup, "idle": idle, "rss_start": rss_start, "rss_painted": rss_painted}


def measure_frame():
    """The frame-timing build: hold the left button and sweep over the view."""
    # The pointer enters the window after it maps, as a person's would.
    xdotool("mousemove", "1279", "1023")
    editor = subprocess.Popen([os.path.join(BIN, "mapeditor_frametimer")], cwd=WORK,
                              env=dict(os.environ, DISPLAY=DISPLAY,
                                       XDG_STATE_HOME=os.path.join(os.path.dirname(WORK), "frametimer-state")),
                              stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        window = poll(15, lambda: window_named("^" + TITLE.replace("(", r"\(").replace(")", r"\)") + "$"))
        if not window:
            raise RuntimeError("frametimer: no window")
        xdotool("windowfocus", "--sync", window)
        time.sleep(0.3)
        xdotool("mousemove", "--window", window, "60", "60", "mousedown", "1")
        for i in range(300):
            xdotool("mousemove", "--window", window, str(60 + (i * 7) % 570), str(60 + (i * 3) % 640))
            time.sleep(0.01)
        xdotool("mouseup", "1")
        # To the focused window through XTEST: a key sent to a window that
        # closes on its press would never be released.
        xdotool("key", "Escape")
        # The painted map is unsaved: the editor asks first; No ends it.
        if not poll(10, lambda: focused_name() == "Brisoka Level Ed"):
            raise RuntimeError("frametimer: no save question after Escape")
        xdotool("key", "n")
        out, _ = editor.communicate(timeout=15)
    finally:
        if editor.poll() is None:
            editor.kill()
            editor.wait()
    values = dict(kv.split("=") for kv in out.split())
    if int(values["frames"]) < 50:
        raise RuntimeError(f"frametimer: only {values['frames']} painted frames")
    return float(values["frame_median_us"]), float(values["memcpy_median_us"]), int(values["frames"])


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    global BIN, WORK, DISPLAY, TMX
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()
    BIN = os.path.abspath(args.bin)
    if not shutil.which("tiled"):
        sys.exit("desktop.py: tiled is not installed")

    server, DISPLAY = start_xvfb()
    os.environ["DISPLAY"] = DISPLAY  # for xdotool
    root = tempfile.mkdtemp(prefix="jov-desktop.")
    try:
        WORK = copy_work(root, args.assets)
        TMX = os.path.join(root, "example.tmx")
        write_tmx(os.path.join(WORK, "maps", "example.bkm"), os.path.join(WORK, "tiles", "worldtile.png"), TMX)
        # Ours keeps one HOME over the repetitions, as a designer's machine
        # does (its caches stay warm); Tiled gets a fresh one each start.
        our_env = fresh_env(root, "ours")

        results = {"ours": [], "tiled": []}
        for rep in range(args.reps):
            for name in ("ours", "tiled") if rep % 2 == 0 else ("tiled", "ours"):
                try:
                    results[name].append(measure(name, args.idle, root, our_env))
                except (RuntimeError, subprocess.TimeoutExpired) as error:
                    print(f"desktop: {name}, repetition {rep + 1}: {error}", file=sys.stderr)
        frames = []
        for _ in range(args.reps):
            try:
                frames.append(measure_frame())
            except (RuntimeError, subprocess.TimeoutExpired, KeyError, ValueError) as error:
                print(f"desktop: frame: {error}", file=sys.stderr)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(root, ignore_errors=True)

    def med(name, key):
        return median([r[key] for r in results[name]])

    def ratio(a, b):
        return f"{a / b:.3f}" if b and a == a and b == b else "n/a"

    for name in ("ours", "tiled"):
        runs = results[name]
        print(f"{name}: startup " + " ".join(f"{r['startup']:.3f}" for r in runs) + " s; idle "
              + " ".join(f"{r['idle']:.2f}" for r in runs) + " %; rss start "
              + " ".join(str(r["rss_start"] // 1024) for r in runs) + " MiB; rss painted "
              + " ".join(str(r["rss_painted"] // 1024) for r in runs) + " MiB")
    s_ours, s_tiled = med("ours", "startup"), med("tiled", "startup")
    print(f"RATIO startup ours/tiled = {ratio(s_ours, s_tiled)} (medians {s_ours:.3f} s / {s_tiled:.3f} s)")
    i_ours, i_tiled = med("ours", "idle"), med("tiled", "idle")
    print(f"RATIO idle_cpu ours/tiled = {ratio(i_ours, i_tiled)} ({i_ours:.2f} % / {i_tiled:.2f} % of a core)")
    r_ours, r_tiled = med("ours", "rss_start"), med("tiled", "rss_start")
    p_ours, p_tiled = med("ours", "rss_painted"), med("tiled", "rss_painted")
    print(f"RATIO rss ours/tiled = {ratio(p_ours, p_tiled)} (map opened, 100 cells painted: "
          f"{p_ours / 1024:.1f} MiB / {p_tiled / 1024:.1f} MiB)")
    print(f"RATIO rss_startup ours/tiled = {ratio(r_ours, r_tiled)} ({r_ours / 1024:.1f} MiB / {r_tiled / 1024:.1f} MiB)")
    f_ours = median([f[0] for f in frames])
    f_copy = median([f[1] for f in frames])
    print(f"frame: median {f_ours:.0f} us over " + " ".join(str(f[2]) for f in frames)
          + f" painted frames; memcpy of the back buffer {f_copy:.0f} us")
    print(f"RATIO frame ours/memcpy = {ratio(f_ours, f_copy)}")


if __name__ == "__main__":
    main()
