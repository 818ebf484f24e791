#!/usr/bin/env bash
# fuzz/run.sh BUILD_DIR SECONDS [TARGET...]: runs each fuzz target built in
# BUILD_DIR/fuzz for SECONDS (all of them when none is named), one after the
# other, each on one core; with FUZZ_RUNS set, a target also stops after that
# many inputs. A target's corpus grows in BUILD_DIR/fuzz-corpus/
# TARGET from run to run; it starts from fuzz/corpus/TARGET and the seeds
# that fuzz/seed.sh cut from the captures. An input that crashes or breaks a
# promise is kept in BUILD_DIR/fuzz-artifacts/ and fails the run. Each
# target's figures end up in BUILD_DIR/fuzz-logs/TARGET.log, and a summary
# line per target is printed.
set -uo pipefail

build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
((${#targets[@]})) || targets=(detect names capture_file link_layer transcoder_output adapter companion_message)

# Inputs longer than this add time, not paths: a packet's rules look at its
# first few hundred bytes, and a capture's first frames show every branch of
# its reader.
declare -A max_len=([detect]=16384 [capture_file]=16384 [link_layer]=4096 [names]=4096
                    [transcoder_output]=4096 [adapter]=8192 [companion_message]=16384)

"$here/seed.sh" "$build" >/dev/null || exit 1
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
failed=()
for target in "${targets[@]}"; do
    program="$build/fuzz/fuzz-${target//_/-}"
    corpus="$build/fuzz-corpus/$target"
    log="$build/fuzz-logs/$target.log"
    mkdir -p "$corpus"
    options=(-max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" -print_final_stats=1
             -runs="${FUZZ_RUNS:--1}" -artifact_prefix="$build/fuzz-artifacts/$target-")
    [[ -f $here/dict/$target.dict ]] && options+=(-dict="$here/dict/$target.dict")
    seeds=()
    for folder in "$here/corpus/$target" "$build/fuzz-seeds/$target"; do
        [[ -d $folder ]] && seeds+=("$folder")
    done
    started=$SECONDS
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
        "$program" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
    status=$?
    elapsed=$((SECONDS - started))
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)
    units=$(grep -oP 'stat::number_of_executed_units: \K[0-9]+' "$log" | tail -1)
    if ((status == 0)); then
        echo "fuzz: $target: ${units:-?} inputs in ${elapsed}s: ${done_line:-no DONE line}"
    else
        echo "fuzz: $target: FAILED (exit $status) after ${units:-?} inputs; see $log" >&2
        grep -E 'ERROR:|broken promise|SUMMARY|Test unit written' "$log" >&2
        failed+=("$target")
    fi
done
if ((${#failed[@]})); then
    echo "fuzz: ${#failed[@]} failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: ${#targets[@]} passed, 0 failed"
