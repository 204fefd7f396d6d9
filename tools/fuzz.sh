#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them one after another, one process at
# a time, each starting from its seeds in fuzz/corpus/<target>/. Usage:
#   tools/fuzz.sh [seconds per target] [target ...]
# The default is 60 seconds for each of OptionsFuzz, ScriptParserFuzz,
# WholeRipFuzz, CommandsFuzz and PackFuzz. Any finding (crash, sanitizer
# report, an input running past 10 seconds, a leak, memory past 2 GB) stops the
# script with status 1; the input is kept in build/fuzz/findings/. Inputs that reached new code are kept in
# build/fuzz/corpus/<target>/, so a later run goes on where this one stopped.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(OptionsFuzz ScriptParserFuzz WholeRipFuzz CommandsFuzz PackFuzz)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

mkdir -p build/fuzz/findings build/fuzz/logs
for target in "${targets[@]}"; do
    work=build/fuzz/corpus/$target
    log=build/fuzz/logs/$target.log
    mkdir -p "$work"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="build/fuzz/findings/$target-")
    if [ "$target" != OptionsFuzz ]; then
        # Script files: the chunk tags, and room for a few chunks of media.
        options+=(-dict=fuzz/tags.dict -max_len=8192)
    fi
    echo "== $target, $seconds s"
    if ! "build/fuzz/fuzz/$target" "${options[@]}" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "== $target: finding kept in build/fuzz/findings/ (log: $log)"
        exit 1
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log"
done
