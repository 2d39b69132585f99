#!/usr/bin/env bash
# Installs what is missing, builds jovbench in build/ and runs it with
# interleaved repetitions; then one RATIO line per operation and anchor,
# from the medians. JOV_BENCH_REPS (default 10) sets the repetitions; any
# arguments go to jovbench (for example --benchmark_filter=blitAlpha or a
# longer --benchmark_min_time).
#
# ./bench.sh idle runs only the editor at rest in a real window
# (bench/idle.sh), and ./bench.sh latency only input to screen beside Tiled
# (bench/latency.py); both otherwise follow the table.
source "$(dirname "$0")/scripts/setup.sh"

# Only the benchmark's anchors need these; tiled is the desktop benchmarks'
# peer, XTEST sends the latency benchmark's events.
JOV_BENCH_PACKAGES=(libpixman-1-dev libsdl2-dev libx11-dev libxtst-dev python3 tiled)
ensure_packages "${JOV_PACKAGES[@]}" "${JOV_BENCH_PACKAGES[@]}"

if [ "${1:-}" = idle ]; then
  exec "$ROOT/bench/idle.sh"
fi

cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJOV_BENCH=ON >/dev/null
cmake --build "$ROOT/build" -j "$JOBS" --target jovbench make_assets bkmtool encode_anchor mapeditor mapeditor_frametimer mapeditor_benchloop startprobe presentscale latencyprobe sdlfloor

# Input to screen: JOV_BENCH_LATENCY_REPS (default 50) events of each kind.
latency() {
  python3 "$ROOT/bench/latency.py" --bin "$ROOT/build/bin" --assets "$ROOT/assets" \
    --reps "${JOV_BENCH_LATENCY_REPS:-50}"
}

# The editor's benchmarks start it on the bundled data.
if [ ! -f "$ROOT/assets/tiles/worldtile.png" ] || [ ! -f "$ROOT/assets/images/UIBackground.bmp" ]; then
  "$ROOT/build/bin/make_assets" "$ROOT/assets"
fi
if [ "${1:-}" = latency ]; then
  latency
  exit
fi

json="$ROOT/build/jovbench.json"
"$ROOT/build/bin/jovbench" \
  --benchmark_repetitions="${JOV_BENCH_REPS:-10}" --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json \
  "$@"
echo
python3 "$ROOT/bench/ratios.py" "$json"

# bkmtool as whole processes: render against tmxrasterizer and libpng, and
# export and render of 1 to 1000 maps in one call.
echo
python3 "$ROOT/bench/bkmtool_bench.py" "$ROOT/build/bin" "$ROOT/assets" "${JOV_BENCH_REPS:-10}"
# bkmtool diff against cmp, and merge of 1000 triples over all cores and one.
echo
python3 "$ROOT/bench/bkmtool_git_bench.py" "$ROOT/build/bin" "$ROOT/assets" "${JOV_BENCH_REPS:-10}"
# The whole programs on a private X server: start-up, idle, memory, frame,
# beside Tiled. JOV_BENCH_DESKTOP_REPS (default 3) starts of each contender.
echo
python3 "$ROOT/bench/desktop.py" --bin "$ROOT/build/bin" --assets "$ROOT/assets" \
  --reps "${JOV_BENCH_DESKTOP_REPS:-3}"
echo
latency
echo
"$ROOT/bench/idle.sh"
# The Windows editor at rest under Wine, where Wine is installed.
if command -v wine >/dev/null 2>&1; then
  echo
  "$ROOT/bench/idle_wine.sh"
fi
# The present at scale 2 against scale 1 on a private X server.
echo
"$ROOT/bench/presentscale.sh" "$ROOT/build/bin"
