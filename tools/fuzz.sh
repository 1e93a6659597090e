#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) into build-fuzz/
# and runs each for SECONDS (default 25), as many at once as there are cores.
#   tools/fuzz.sh [SECONDS] [TARGET...]     e.g. tools/fuzz.sh 600 envblock
# A target starts from its seeds in tests/fuzz/corpus/TARGET and from what
# earlier runs added in build-fuzz/corpus/TARGET. Fails when any target finds
# a crash, a sanitizer report, a broken property or an input that takes more
# than 10 s; the input is left in build-fuzz/artifacts/TARGET/ and a run of
# the target with that file as its argument shows the report again.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-25}
[ $# -gt 0 ] && shift
tools/deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKOZ_BUILD_DOS=OFF -DKOZ_BUILD_TESTS=OFF -DKOZ_FUZZ=ON -DKOZ_WERROR="${KOZ_WERROR:-ON}" >/dev/null
cmake --build build-fuzz

targets="$*"
[ -n "$targets" ] || targets=$(ls tests/fuzz/corpus | tr '\n' ' ')
for t in $targets; do
    [ -x "build-fuzz/fuzz/fuzz_$t" ] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/artifacts/$t"
    rm -f "build-fuzz/logs-$t.txt"
done

echo "Fuzzing for $seconds s each: $targets"
# Each run's output goes to its log; its exit status is the last line there.
printf '%s\n' $targets | xargs -P "$(nproc)" -I{} sh -c '
    t=$1; s=$2
    status=0
    "build-fuzz/fuzz/fuzz_$t" -max_total_time="$s" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$t/" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
        >"build-fuzz/logs-$t.txt" 2>&1 || status=$?
    echo "exit status $status" >>"build-fuzz/logs-$t.txt"' _ {} "$seconds"

failed=""
for t in $targets; do
    log="build-fuzz/logs-$t.txt"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if tail -1 "$log" | grep -qx "exit status 0"; then
        echo "$t: ${runs:-?} executions, clean"
    else
        echo "$t: FAILED after ${runs:-?} executions (log: $log)"
        grep -E "ERROR|runtime error|property does not hold|halted|Test unit written" "$log" | head -8 | sed 's/^/    /'
        failed="$failed $t"
    fi
done
[ -z "$failed" ] || { echo "fuzz.sh: failed:$failed" >&2; exit 1; }
