#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in their own build folder and runs each for a
# bounded time, one summary line per target.
#
#   fuzz/run.sh [seconds per target, default 60] [target ...]
#
# Targets: fuzz_dbf fuzz_ntx fuzz_ntx_sample fuzz_cgp fuzz_csv_statement fuzz_qif fuzz_ofx (all when
# none given).
# Environment: BUILD_DIR (default build-fuzz), FUZZ_JOBS (targets run at
# once, default 1), FUZZ_CMAKE_ARGS (extra configure options).
# Exits non-zero when a target finds anything: a crash, a sanitizer report,
# a leak, a hang, a failed check of the call interface, or too much memory.
# The input that did it is kept in BUILD_DIR/fuzz-artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${1:-60}"
if ! [[ "$SECONDS_PER_TARGET" =~ ^[0-9]+$ ]] || ((SECONDS_PER_TARGET < 1)); then
    echo "usage: fuzz/run.sh [seconds per target] [target ...]" >&2
    exit 2
fi
shift || true
ALL_TARGETS=(fuzz_dbf fuzz_ntx fuzz_ntx_sample fuzz_cgp fuzz_csv_statement fuzz_qif fuzz_ofx)
TARGETS=("$@")
if ((${#TARGETS[@]} == 0)); then TARGETS=("${ALL_TARGETS[@]}"); fi

# What the configure step needs (the whole project is configured, as by
# test.sh), plus clang and its fuzzer and sanitizer runtimes.
scripts/install-deps.sh clang libclang-rt-14-dev

BUILD_DIR="${BUILD_DIR:-build-fuzz}"
# shellcheck disable=SC2086  # FUZZ_CMAKE_ARGS is a list of options
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTALLYWICK_FUZZ=ON ${FUZZ_CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "${TARGETS[@]}" fuzz_seeds

# Seeds the engine writes, made afresh so that they follow its writers.
SEEDS="$BUILD_DIR/fuzz-seeds"
rm -rf "$SEEDS"
"$BUILD_DIR/fuzz/fuzz_seeds" "$SEEDS"

run_target() {
    local target="$1" kind max_len dict=()
    case "$target" in
        fuzz_dbf) kind=dbf max_len=16384 ;;
        fuzz_ntx | fuzz_ntx_sample) kind=ntx max_len=65536 dict=(-dict=fuzz/ntx.dict) ;;
        fuzz_cgp) kind=cgp max_len=4096 dict=(-dict=fuzz/cgp.dict) ;;
        fuzz_csv_statement | fuzz_qif | fuzz_ofx) kind=bank max_len=16384 ;;
        *) echo "unknown target $target" >&2; return 2 ;;
    esac
    # The first folder collects what the fuzzer finds; the seeds stay untouched.
    local corpus="$BUILD_DIR/fuzz-corpus/$target" artifacts="$BUILD_DIR/fuzz-artifacts/$target"
    local log="$BUILD_DIR/fuzz-logs/$target.log"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    # The statement readers start from the tests' statement files.
    local seeds=("fuzz/corpus/$kind" "$SEEDS/$kind")
    if [ "$kind" = bank ]; then seeds=(tests/fixtures/bank); fi
    local rc=0 start=$SECONDS
    "$BUILD_DIR/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" \
        "$corpus" "${seeds[@]}" >"$log" 2>&1 || rc=$?
    summarize "$target" "$rc" "$log" "$artifacts" $((SECONDS - start))
}

# One line: how it went, runs, speed, coverage, corpus; or what it found.
summarize() {
    local target="$1" rc="$2" log="$3" artifacts="$4" elapsed="$5"
    local runs speed cov ft corp found
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    corp=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    found=$(find "$artifacts" -type f -newer "$log.start" 2>/dev/null | head -5 | tr '\n' ' ')
    local what="ok"
    if ((rc != 0)) || [ -n "$found" ]; then
        what="FINDING (exit $rc): $(grep -m1 -E 'ERROR: |runtime error|fuzz check failed|ALARM|out-of-memory' "$log" || echo 'see log')"
    fi
    printf '%-16s %s; %ss, %s runs, %s exec/s, cov %s, ft %s, corpus %s; log %s %s\n' \
        "$target" "$what" "$elapsed" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" \
        "${corp:-?}" "$log" "${found:+inputs: $found}"
    ((rc == 0)) && [ -z "$found" ]
}

JOBS="${FUZZ_JOBS:-1}"
SUMMARY="$BUILD_DIR/fuzz-logs/summary.txt"
mkdir -p "$BUILD_DIR/fuzz-logs"
: >"$SUMMARY"
failed=0
running=0
for t in "${TARGETS[@]}"; do
    touch "$BUILD_DIR/fuzz-logs/$t.log.start"
    (run_target "$t" >>"$SUMMARY") &
    running=$((running + 1))
    if ((running >= JOBS)); then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
done
echo "== fuzz summary"
cat "$SUMMARY"
exit "$failed"
