#!/usr/bin/env bash
# Builds every libFuzzer target (named fuzz_*) with clang in build-fuzz and runs them for a
# bounded time, several at once: each gets up to 20 s, less when many targets must share the
# budget (MV_FUZZ_BUDGET seconds of running in all, 120 by default). Seeds and a dictionary
# come from the folder of the target's source when it has a seeds/ folder or a *.dict file.
# Exits non-zero when a fuzzer finds a crash, a leak or undefined behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${MV_FUZZ_BUILD:-$root/build-fuzz}
budget=${MV_FUZZ_BUDGET:-120}
jobs=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))

CC=clang CXX=clang++ cmake -S "${MV_FUZZ_SOURCE:-$root}" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMV_FUZZ=ON -DMV_BENCH=OFF -DCMAKE_UNITY_BUILD=ON >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }

mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\([^:]*fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sed 's/.*\///' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
cmake --build "$build" --target "${targets[@]}" >"$build.build.log" 2>&1 || { tail -n 40 "$build.build.log"; exit 1; }

seconds=$(( budget * jobs / ${#targets[@]} ))
[ "$seconds" -gt 20 ] && seconds=20
[ "$seconds" -lt 3 ] && seconds=3

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Runs one target; its log is $build/<target>.log, a finding leaves $build/<target>.failed.
run_target() {
  local target=$1 binary source_dir dict
  binary=$(find "$build" -type f -perm -u+x -name "$target" | head -n 1)
  if [ -z "$binary" ]; then
    echo "fuzz target $target was not built" >"$build/$target.log"
    touch "$build/$target.failed"
    return
  fi
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  # Inputs up to 1 MB, so that faults that only grow with the length of a text show.
  local args=(-max_total_time="$seconds" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3
              -artifact_prefix="$artifacts" "$corpus")
  source_dir=$(dirname "$(find "$root" -path "$build" -prune -o -name "$target.cpp" -print | head -n 1)")
  [ -d "$source_dir/seeds" ] && args+=("$source_dir/seeds")
  dict=$(find "$source_dir" -maxdepth 1 -name '*.dict' | head -n 1)
  [ -n "$dict" ] && args=(-dict="$dict" "${args[@]}")
  "$binary" "${args[@]}" >"$build/$target.log" 2>&1 || touch "$build/$target.failed"
}

echo "== fuzzing ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
rm -f "$build"/*.failed
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
  if [ -e "$build/$target.failed" ]; then
    echo "== $target: FOUND A PROBLEM"
    tail -n 60 "$build/$target.log"
    failed+=("$target")
  else
    echo "$target: $(grep -E '^Done [0-9]+ runs' "$build/$target.log" || tail -n 1 "$build/$target.log")"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $build/artifacts/)"
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets ran clean"
