#!/usr/bin/env bash
# Builds Kestrum and starts it on a ready data folder.
set -euo pipefail
cd "$(dirname "$0")"
echo "The organizer program is not built yet: so far the repository holds the Solvane database" >&2
echo "engine and the organizer's controls. Run ./test.sh to build and test them." >&2
exit 1
