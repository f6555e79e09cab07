#!/usr/bin/env bash
# The summary of a long fuzz run (./kx fuzz), from the targets' logs: per
# target, the inputs it ran, the coverage it reached (the edges libFuzzer
# counted; for a dialogue, the edges of the program, which the target
# counts itself and writes at its end), libFuzzer's features, and how the
# run ended.
# Usage: summary.sh <logs folder>
set -euo pipefail
printf '%-22s %12s %8s %8s  %s\n' target inputs cov ft end
for log in "$1"/*.log; do
    [ -f "$log" ] || continue
    name="$(basename "$log" .log)"
    cov="$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)" || true
    if [ -z "$cov" ]; then
        cov="$(sed -n "s/^==KX dialogue fuzz: \([0-9]*\) of the program's [0-9]* edges covered.*/\1/p" "$log" |
               tail -n 1)"
    fi
    # A dialogue input cut short at its limit is kept, and the run goes on.
    end="$(grep -v -e '^==KX dialogue fuzz: no end within' -e "^==KX dialogue fuzz: [0-9]* of the program's" "$log" |
           grep -m 1 -o -e 'ERROR: [^(]*' -e '==KX dialogue fuzz: [^;]*' -e 'Done [0-9]* runs')" || true
    printf '%-22s %12s %8s %8s  %s\n' "$name" \
        "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)" \
        "$cov" \
        "$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)" \
        "$end"
done
