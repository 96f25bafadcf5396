#!/usr/bin/env bash
# Runs quendle_editor_cpu against two bundles in turn under one Xvfb, ROUNDS times each, and prints one
# line per run: the CPU seconds of the process, its audio thread and the X server.
#   bench/editor-cpu.sh PROGRAM OLD.vst3 NEW.vst3 [ROUNDS] [SECONDS]
set -euo pipefail
program=$1 old=$2 new=$3 rounds=${4:-5} seconds=${5:-10}

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
home=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$home"' EXIT
sleep 1

for ((i = 1; i <= rounds; ++i)); do
    for which in old new; do
        bundle=$old
        [[ $which == new ]] && bundle=$new
        printf '%s %d  ' "$which" "$i"
        DISPLAY=$display HOME=$home "$program" --seconds "$seconds" "$bundle"
    done
done
