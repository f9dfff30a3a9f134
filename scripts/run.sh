#!/usr/bin/env bash
# Sets up, builds and runs the headless game runner on its built-in default content.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p build
if ! bash scripts/build.sh >build/build.log 2>&1; then
  cat build/build.log
  exit 1
fi
exec build/bin/kavo-runner "$@"
