#!/usr/bin/env bash
# Fuzzes the image file loaders, map loading and bkmtool's TMX, JSON and CSV readers: ./fuzz.sh [seconds per target] (default 60).
# Installs clang if missing, builds the libFuzzer targets into build-fuzz,
# seeds each corpus with small valid and broken files, runs every target for
# the given time and prints its executions and executions a second. Targets
# run side by side, each on a core of its own, JOV_FUZZ_JOBS (the number of
# cores) at a time. Exits non-zero when any target crashes; the crashing
# input is left in build-fuzz/crashes/.
source "$(dirname "$0")/scripts/setup.sh"

FUZZ_SECONDS="${1:-60}"
if ! [[ "$FUZZ_SECONDS" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds per target]" >&2
  exit 2
fi

ensure_packages build-essential cmake pkg-config libgtest-dev libpng-dev zlib1g-dev clang libclang-rt-14-dev \
  libpugixml-dev nlohmann-json3-dev libcli11-dev libzstd-dev

BUILD="$ROOT/build-fuzz"
TARGETS=(bmp tga png map mapeditor tiled)
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DJOV_FUZZ=ON -DJOV_SANITIZE=ON -DJOV_SDL=OFF -DJOV_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzz_seeds fuzz_tiled_seeds "${TARGETS[@]/#/fuzz_}"

# The seeds are rewritten on every run; what the fuzzer found stays beside them.
"$BUILD/bin/fuzz_seeds" "$BUILD/corpus"
"$BUILD/bin/fuzz_tiled_seeds" "$BUILD/corpus"
# The editor's whole load path starts from the same map files.
mkdir -p "$BUILD/corpus/mapeditor"
cp "$BUILD/corpus/map/"* "$BUILD/corpus/mapeditor/"
mkdir -p "$BUILD/crashes" "$BUILD/logs"

# Runs one target for the given time on the given core; its log holds the
# final stats.
fuzz_one() {
  local target="$1" core="$2" log="$BUILD/logs/fuzz_$1.log"
  # close_fd_mask=2 silences libpng's messages; crash reports still appear.
  taskset -c "$core" "$BUILD/bin/fuzz_$target" "$BUILD/corpus/$target" -max_total_time="$FUZZ_SECONDS" \
    -print_final_stats=1 -close_fd_mask=2 -artifact_prefix="$BUILD/crashes/$target-" >"$log" 2>&1
}

# The cores this process may use; a batch of targets takes one each.
mapfile -t CORES < <(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ last = ($2 == "") ? $1 : $2; for (c = $1; c <= last; ++c) print c }')
PARALLEL="${JOV_FUZZ_JOBS:-${#CORES[@]}}"
if ! [[ "$PARALLEL" =~ ^[1-9][0-9]*$ ]]; then
  echo "JOV_FUZZ_JOBS must be a positive number" >&2
  exit 2
fi
[ "$PARALLEL" -gt "${#CORES[@]}" ] && PARALLEL=${#CORES[@]}

declare -A status
for ((first = 0; first < ${#TARGETS[@]}; first += PARALLEL)); do
  batch=("${TARGETS[@]:first:PARALLEL}")
  echo "Fuzzing ${batch[*]} for $FUZZ_SECONDS s..."
  declare -A pids=()
  for i in "${!batch[@]}"; do
    fuzz_one "${batch[$i]}" "${CORES[$i]}" &
    pids[${batch[$i]}]=$!
  done
  for target in "${batch[@]}"; do
    status[$target]=0
    wait "${pids[$target]}" || status[$target]=$?
  done
done

failed=()
summary=()
for target in "${TARGETS[@]}"; do
  log="$BUILD/logs/fuzz_$target.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
  files="$(find "$BUILD/corpus/$target" -type f | wc -l)"
  summary+=("$(printf '%-9s %12s executions  %8s a second  %6s corpus files' "$target" "${runs:-?}" "${rate:-?}" "$files")")
  if [ "${status[$target]}" -ne 0 ]; then
    failed+=("$target")
    echo "fuzz_$target failed (exit ${status[$target]}); the end of $log:" >&2
    tail -n 40 "$log" >&2
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "Crashes in: ${failed[*]} (inputs in $BUILD/crashes/)" >&2
  exit 1
fi
echo "No crashes."
