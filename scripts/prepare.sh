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
# pdflatex and booktabs, for the test that compiles the LaTeX report; their recommends (fonts,
# dvisvgm and Ghostscript) would add far more than the test needs.
bare=(texlive-latex-base texlive-latex-recommended)
missingOf() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || echo "$package"
    done
}
mapfile -t missing < <(missingOf "${packages[@]}")
mapfile -t missingBare < <(missingOf "${bare[@]}")
if ((${#missing[@]} + ${#missingBare[@]})); then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]} ${missingBare[*]}"
    "${sudo[@]}" apt-get update -q
    install=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q)
    if ((${#missing[@]})); then "${install[@]}" "${missing[@]}"; fi
    if ((${#missingBare[@]})); then "${install[@]}" --no-install-recommends "${missingBare[@]}"; fi
fi

[ "$preset" != packages ] || exit 0
[ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset"
if ((${#targets[@]})); then
    cmake --build --preset "$preset" --target "${targets[@]}"
else
    cmake --build --preset "$preset"
fi
