#!/usr/bin/env bash
# Installs what the build needs (once), configures (once) and builds one preset: all of it, or
# only the targets named; "packages" only installs.
#   scripts/prepare.sh [default|asan|core|fuzz|packages] [target...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
preset=${1:-default}
targets=("${@:2}")

packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-charts-dev
          qt6-svg-dev libgl-dev clang clang-format libclang-rt-14-dev fonts-dejavu-core xvfb xauth
          file appstream lintian x11-utils slurm-wlm munge)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
        || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

[ "$preset" != packages ] || exit 0
[ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset"
if ((${#targets[@]})); then
    cmake --build --preset "$preset" --target "${targets[@]}"
else
    cmake --build --preset "$preset"
fi
