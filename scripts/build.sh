#!/usr/bin/env bash
# Configures and builds. Usage: scripts/build.sh [--sanitize] [--release] [--target NAME]...
# The build folder is build/ (build-asan/ with --sanitize). --target builds only NAME and what it needs.
# KAVO_JOBS bounds the number of compilers run at once (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) dir=build-asan; args=(-DCMAKE_BUILD_TYPE=Debug -DKAVO_SANITIZE=ON) ;;
    --release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
    --target)
      [ $# -ge 2 ] || { echo "build: --target needs a name" >&2; exit 2; }
      targets+=(--target "$2"); shift ;;
    *) echo "build: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

# A new build folder uses Ninja when it is installed; an existing one keeps the generator it was made
# with (CMake cannot switch a folder over; remove the folder to start afresh with Ninja).
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  args+=(-G Ninja)
fi

jobs=${KAVO_JOBS:-$(nproc)}
cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs" "${targets[@]}"
