#!/usr/bin/env bash
# Sets up, builds and runs the headless game runner on its built-in default content. Only the runner and
# what it needs (the library, the sample module and its content) are built; tests and benchmarks are not.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p build
if ! bash scripts/build.sh --target kavo-runner >build/build.log 2>&1; then
  cat build/build.log
  exit 1
fi
exec build/bin/kavo-runner "$@"
