#!/usr/bin/env bash
# Sets up, builds and runs the headless game runner on its built-in default content.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/tools/kavo-runner "$@"
