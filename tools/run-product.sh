#!/usr/bin/env bash
# Builds the VST3 bundle and the command-line host, then renders a generated test signal through
# the bundle and prints what it measured.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

bash "$top/tools/install-packages.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Quendle_VST3 quendle_host
"$build/tools/quendle_host_artefacts/Release/quendle_host" --info
"$build/tools/quendle_host_artefacts/Release/quendle_host" --out "$build/quendle-demo.wav" "$@"
