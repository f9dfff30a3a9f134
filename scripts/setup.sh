#!/usr/bin/env bash
# Installs the Debian packages the build needs; a no-op when all are present.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config ninja-build lld
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libcpp-httplib-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  curl openssl time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
