#!/usr/bin/env bash
# Usage: fuzz.sh [seconds per target, default 60] [target...]
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs each for
# the given time, one after the other, starting from its seeds in fuzz/corpus/<target>/.
# New inputs the fuzzer finds go to build-fuzz/corpus/<target>/ (the seeds stay as they are);
# a crash, a sanitizer report or a broken invariant is saved as build-fuzz/findings/<target>-*
# and makes the script fail after the remaining targets have run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build_dir="$root/build-fuzz"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DNOVAGATE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1" >/dev/null
cmake --build "$build_dir"

if [ $# -gt 0 ]; then
    targets=("$@")
else
    read -r -a targets <<<"$(tr ';' ' ' <"$build_dir/fuzz_targets.txt")"
fi

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
mkdir -p "$build_dir/findings"
failed=()
summary=()
for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    mkdir -p "$corpus"
    log="$build_dir/findings/$target.log"
    echo "== $target: $seconds s"
    status=0
    "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build_dir/findings/$target-" \
        "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$status" -ne 0 ]; then
        failed+=("$target")
        summary+=("$target ${runs:-?} executions: FINDING (see $log)")
        tail -n 40 "$log"
    else
        summary+=("$target ${runs:-?} executions: no finding")
    fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
