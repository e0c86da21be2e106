#!/usr/bin/env bash
# Cross-builds the Windows product (tarvoke.exe, pubserver.exe, the tests) with MinGW-w64 and
# runs its tests under Wine: the unit tests, then the end-to-end runs in a fresh Wine prefix of
# their own. Needs no display. Installs what it needs through scripts/setup.sh.
#
# Usage: scripts/windows-tests.sh [extra ctest arguments, e.g. -L e2e]
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh --dev --windows
cmake --preset windows
cmake --build --preset windows
status=0
ctest --preset windows "$@" || status=$?
# The unit tests' wineserver would stay a minute after the last test; nothing of the run is
# left behind (the end-to-end prefix is removed by its own last test).
cmake/windows/run-under-wine.sh --stop
exit "$status"
