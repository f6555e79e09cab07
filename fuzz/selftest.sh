#!/bin/bash
# Checks the dialogue fuzz target against a stand-in program: the ends it
# must allow pass, runs beyond the time or output limit are kept as slow,
# and each fault ends the target with a report.
# Usage: selftest.sh <kx_fuzz_dialogue> <stand-in program>
set -u
target="$1" program="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# run <name> <expected exit: 0 or fault> <text expected in its output or ''> <answers...>
run() {
    local name="$1" expect="$2" text="$3"; shift 3
    local dir="$work/$name" k=0 files=()
    mkdir -p "$dir/inputs"
    for answers in "$@"; do
        k=$((k + 1))
        printf '%b' "$answers" > "$dir/inputs/$k"
        files+=("$dir/inputs/$k")
    done
    KX_FUZZ_PROGRAM="$program" KX_FUZZ_WORK="$dir/work" KX_FUZZ_SLOW="$dir/slow" \
        "$target" "${files[@]}" > "$dir/output" 2>&1
    local status=$?
    if [ "$status" -eq 79 ]; then echo "The program cannot be shut in its folder here: not checked."; exit 79; fi
    local ok=1
    if [ "$expect" = 0 ] && [ "$status" -ne 0 ]; then ok=0; fi
    if [ "$expect" = fault ] && [ "$status" -eq 0 ]; then ok=0; fi
    if [ -n "$text" ] && ! grep -q -- "$text" "$dir/output"; then ok=0; fi
    if [ "$ok" = 1 ]; then
        echo "$name: as expected"
    else
        echo "$name: exit status $status, expected $expect${text:+ with '$text'}; its output:"
        sed 's/^/    /' "$dir/output" | tail -n 30
        failed=1
    fi
}

# slow <name> <count>: the number of inputs kept as slow.
slow() {
    local n
    n="$(find "$work/$1/slow" -type f 2> /dev/null | wc -l)"
    if [ "$n" -ne "$2" ]; then echo "$1: $n inputs kept as slow, expected $2"; failed=1; fi
}

run allowed 0 '' 'end\n' 'stop\n' 'failed\n' 'errorstop\n' 'store\n' 'store\n' 'sort\n' 'sort\n'
slow allowed 0
KX_FUZZ_TIME_LIMIT=1 run time_limit 0 'no end within 1 s' 'loop\n' 'end\n'
slow time_limit 1
KX_FUZZ_OUTPUT_LIMIT=1 run output_limit 0 'of output, kept as' 'spew\n' 'end\n'
slow output_limit 1
run status_two fault 'without the error report' 'status2\n'
run log_damaged fault 'KX.LOG lost what it held before the run' 'log\n'
run overflow fault 'heap-buffer-overflow' 'overflow\n'
run overflow_kept_block fault 'heap-buffer-overflow' 'store\n' 'store\n' 'overflow\n'
exit "$failed"
