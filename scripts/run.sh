#!/usr/bin/env bash
# Builds what running needs and starts Ondrel in a workspace with the bundled tools and sample
# data.
#   scripts/run.sh [file]     a file named here is shown in the output view
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Only what running needs: the programs and the tools. scripts/test.sh builds the rest.
"$root/scripts/prepare.sh" default ondrel ondrel-experiment ondrel-fold kova peltrix arff2dat

build="$root/build/default"
workspace="${ONDREL_WORKSPACE:-$root/workspace}"
mkdir -p "$workspace"

# Sample data: copied once, so that changes made in the workspace are kept.
for sample in "$root"/examples/*.dat; do
    [ -e "$sample" ] || continue
    [ -e "$workspace/$(basename "$sample")" ] || cp "$sample" "$workspace/"
done

# The configuration points at the tools built here, KOVA on port 2702 and PELTRIX on 2703.
# It is written only when missing: the Settings dialog owns it from then on.
config="$workspace/ondrel.cfg"
if [ ! -s "$config" ]; then
    kova=$(find "$build/tools" -name kova.exe -type f -perm -u+x | head -n 1)
    peltrix=$(find "$build/tools" -name peltrix.exe -type f -perm -u+x | head -n 1)
    printf '%s\n2702\n%s\n2703' "$kova" "$peltrix" > "$config"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
Ondrel is built and its workspace is ready in $workspace,
but there is no display to show its window on.
Run it on a desktop session, or under a virtual display:
    xvfb-run -a -s "-screen 0 1280x800x24" scripts/run.sh
MSG
    exit 1
fi

cd "$workspace"
exec "$build/src/app/ondrel" "$@"
