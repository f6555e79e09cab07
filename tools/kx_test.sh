#!/usr/bin/env bash
# Checks ./kx on a small tree of its own, with stand-ins for the build tools
# and for the packages' tools on the path:
#   - two first runs of a program started at once both end normally (the
#     stand-in cmake fails when two of it work in one folder at once);
#   - a program that is built and up to date starts with no cmake, g++ or
#     make on the path;
#   - a program to be built without its tools, as a user other than root,
#     is told the command to install them: with sudo where there is sudo,
#     as root where there is none; the tests' packages are not asked for;
#   - the fuzz summary reads the coverage of each kind of target from its log.
# Usage: kx_test.sh <source folder>
set -u
source_dir="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

check() {  # check <name> <condition...>
    local name="$1"; shift
    if "$@"; then echo "$name: as expected"; else echo "$name: FAILED"; failed=1; fi
}

# A tree with one program, Demo, whose sources are old.
new_tree() {
    local tree="$work/$1"
    mkdir -p "$tree/common" "$tree/programs/demo"
    cp "$source_dir/kx" "$tree/kx"
    : > "$tree/CMakeLists.txt"
    echo 'kx_program(Demo main.cpp)' > "$tree/programs/demo/CMakeLists.txt"
    touch -d '2001-01-01' "$tree/CMakeLists.txt" "$tree/common" "$tree/programs" "$tree/programs/demo" \
        "$tree/programs/demo/CMakeLists.txt"
    echo "$tree"
}

# new_path <name> [cmake] [sudo]: a folder for the path holding the tools
# ./kx uses, stand-ins for id (a user other than root) and apt-get (which
# must not be run), and those asked for: cmake (with g++ and make), sudo.
new_path() {
    local bin="$work/path-$1" tool
    shift
    mkdir -p "$bin"
    for tool in bash env dirname basename find sed grep sort head tr mkdir touch mv cat rm nproc flock sleep chmod rmdir; do
        ln -s "$(command -v "$tool")" "$bin/$tool"
    done
    printf '#!/bin/sh\necho 1000\n' > "$bin/id"
    printf '#!/bin/sh\necho "apt-get was run" >&2\nexit 1\n' > "$bin/apt-get"
    for tool in "$@"; do
        case "$tool" in
            cmake) cp "$source_dir/tools/kx_test_cmake.sh" "$bin/cmake"
                   printf '#!/bin/sh\n' > "$bin/g++"; printf '#!/bin/sh\n' > "$bin/make" ;;
            sudo) printf '#!/bin/sh\nexit 1\n' > "$bin/sudo" ;;
        esac
    done
    find "$bin" -type f -exec chmod +x {} +
    echo "$bin"
}

# Two first runs at once.
tree="$(new_tree race)"
path="$(new_path builders cmake)"
(cd "$work" && PATH="$path" "$tree/kx" Demo > "$work/first.out" 2>&1; echo $? > "$work/first.status") &
(cd "$work" && PATH="$path" "$tree/kx" Demo > "$work/second.out" 2>&1; echo $? > "$work/second.status") &
wait
both_ran() {
    [ "$(cat "$work/first.status")" = 0 ] && [ "$(cat "$work/second.status")" = 0 ] &&
        grep -q '^Demo ran$' "$work/first.out" && grep -q '^Demo ran$' "$work/second.out" &&
        [ -z "$(find "$tree/build/kx-stamps" -name '*.new')" ]
}
check two_first_runs_at_once both_ran || sed 's/^/    /' "$work/first.out" "$work/second.out"

# Built and up to date: no build tool is needed (the path has none).
path="$(new_path bare)"
(cd "$work" && PATH="$path" "$tree/kx" Demo > "$work/built.out" 2>&1)
check built_program_starts_without_cmake grep -q '^Demo ran$' "$work/built.out" ||
    sed 's/^/    /' "$work/built.out"

# Not built, no build tools: the command to install them.
packages='-y --no-install-recommends g++ make cmake'
fresh="$(new_tree fresh)"
(cd "$work" && PATH="$path" "$fresh/kx" Demo > "$work/no-sudo.out" 2>&1)
told_as_root() {
    grep -q 'as root' "$work/no-sudo.out" &&
        grep -qx "  apt-get update && apt-get install $packages" "$work/no-sudo.out" &&
        ! grep -q 'apt-get was run' "$work/no-sudo.out"
}
check without_sudo_told_to_install_as_root told_as_root || sed 's/^/    /' "$work/no-sudo.out"
path="$(new_path with-sudo sudo)"
(cd "$work" && PATH="$path" "$fresh/kx" Demo > "$work/sudo.out" 2>&1)
check with_sudo_told_the_sudo_command \
    grep -qx "  sudo apt-get update && sudo apt-get install $packages" "$work/sudo.out" ||
    sed 's/^/    /' "$work/sudo.out"

# The fuzz summary of a few logs.
bash "$source_dir/fuzz/summary.sh" "$source_dir/fuzz/summary_logs" > "$work/summary" 2>&1
check fuzz_summary diff -u "$source_dir/fuzz/summary_logs/summary" "$work/summary"

exit "$failed"
