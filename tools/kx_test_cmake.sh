#!/usr/bin/env bash
# A stand-in for cmake in tools/kx_test.sh: configuring a folder writes a
# Makefile that names the program Demo, building it writes bin/Demo, which
# prints "Demo ran".  Each takes a second, and fails when another cmake
# works in the same folder at that time.
set -eu
dir="" build=0
while [ $# -gt 0 ]; do
    case "$1" in
        -B) dir="$2"; shift ;;
        --build) dir="$2"; build=1; shift ;;
    esac
    shift
done
mkdir -p "$dir"
if ! mkdir "$dir/cmake-at-work" 2> /dev/null; then
    echo "Another cmake works in $dir" >&2
    exit 1
fi
sleep 1
if [ "$build" = 1 ]; then
    mkdir -p "$dir/bin"
    printf '#!/bin/sh\necho "Demo ran"\n' > "$dir/bin/Demo"
    chmod +x "$dir/bin/Demo"
else
    echo 'Demo: cmake_check_build_system' > "$dir/Makefile"
fi
rmdir "$dir/cmake-at-work"
