#!/usr/bin/env bash
# Runs quendle_editor_cpu against two bundles in turn under one Xvfb, ROUNDS times: each round the old
# and the new bundle with the editor open, then each with audio only. Prints a line per run and then
# the medians; the editor's cost is a bundle's process CPU with the editor less that with audio only,
# and its message thread's CPU (the editor's timers and painting) is shown on its own as well.
#   bench/editor-cpu.sh PROGRAM OLD.vst3 NEW.vst3 [ROUNDS] [SECONDS]
set -euo pipefail
program=$1 old=$2 new=$3 rounds=${4:-5} seconds=${5:-10}

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
home=$(mktemp -d)
log=$(mktemp)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$home" "$log"' EXIT
sleep 1

run() # label bundle [--no-editor]
{
    local label=$1 bundle=$2
    shift 2
    printf '%-16s ' "$label" | tee -a "$log"
    DISPLAY=$display HOME=$home "$program" --seconds "$seconds" "$@" "$bundle" | tee -a "$log"
}

for ((i = 1; i <= rounds; ++i)); do
    run old-editor "$old"
    run new-editor "$new"
    run old-audio "$old" --no-editor
    run new-audio "$new" --no-editor
done

awk '
    { for (f = 1; f <= NF; ++f) { if ($f == "process" && $(f + 1) != "less") p[$1, ++n[$1]] = $(f + 1);
                                   if ($f == "message") m[$1, n[$1]] = $(f + 2);
                                   if ($f == "server") x[$1, n[$1]] = $(f + 1) } }
    function median(label, arr,   k, m, v, i, j, t) {
        m = n[label]; for (k = 1; k <= m; ++k) v[k] = arr[label, k]
        for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2 }
    END {
        printf "\nmedians over %d rounds (CPU seconds per run)\n", n["old-editor"]
        printf "%-8s %12s %11s %12s %15s %16s %9s\n", "bundle", "with editor", "audio only", "editor cost",
               "message thread", "less audio only", "X server"
        for (b = 0; b < 2; ++b) { name = b ? "new" : "old"
            e = median(name "-editor", p); a = median(name "-audio", p); c[name] = e - a
            me = median(name "-editor", m); ma = median(name "-audio", m); t[name] = me - ma
            printf "%-8s %12.3f %11.3f %12.3f %15.3f %16.3f %9.3f\n", name, e, a, e - a, me, me - ma,
                   median(name "-editor", x) }
        if (c["old"] > 0) printf "new / old: editor cost %.3f, message thread less audio only %.3f, process with editor %.3f\n",
                                  c["new"] / c["old"], t["new"] / t["old"], median("new-editor", p) / median("old-editor", p)
    }' "$log"
