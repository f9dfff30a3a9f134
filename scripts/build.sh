#!/usr/bin/env bash
# Configures and builds. Usage: scripts/build.sh [--sanitize] [--release]
# The build folder is build/ (build-asan/ with --sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
for a in "$@"; do
  case "$a" in
    --sanitize) dir=build-asan; args=(-DCMAKE_BUILD_TYPE=Debug -DKAVO_SANITIZE=ON) ;;
    --release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
    *) echo "build: unknown option $a" >&2; exit 2 ;;
  esac
done

jobs=${KAVO_JOBS:-$(nproc)}
cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
