#!/usr/bin/env bash
# Prepares everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/prepare.sh" default
cd "$root"
ctest --preset default
