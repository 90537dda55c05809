#!/usr/bin/env bash
# Builds every libFuzzer target (named fuzz_*) with clang in build-fuzz and runs each for a
# bounded time. Seeds and a dictionary are taken from the folder of the target's source, when
# it has a seeds/ folder or a *.dict file. Exits non-zero when a fuzzer finds a crash, a leak
# or undefined behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${MV_FUZZ_BUILD:-$root/build-fuzz}
seconds=${MV_FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S "${MV_FUZZ_SOURCE:-$root}" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMV_FUZZ=ON -DMV_BENCH=OFF >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }

mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\([^:]*fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sed 's/.*\///' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  binary=$(find "$build" -type f -perm -u+x -name "$target" | head -n 1)
  [ -n "$binary" ] || { echo "fuzz target $target was not built"; failed+=("$target"); continue; }
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3
        -artifact_prefix="$artifacts" "$corpus")
  source_dir=$(dirname "$(find "$root" -path "$build" -prune -o -name "$target.cpp" -print | head -n 1)")
  [ -d "$source_dir/seeds" ] && args+=("$source_dir/seeds")
  dict=$(find "$source_dir" -maxdepth 1 -name '*.dict' | head -n 1)
  [ -n "$dict" ] && args=(-dict="$dict" "${args[@]}")
  echo "== $target (${seconds}s)"
  if ! "$binary" "${args[@]}" >"$build/$target.log" 2>&1; then
    tail -n 60 "$build/$target.log"
    failed+=("$target")
  else
    grep -E '^Done [0-9]+ runs' "$build/$target.log" || tail -n 2 "$build/$target.log"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $build/artifacts/)"
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets ran clean"
