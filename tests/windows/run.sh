#!/usr/bin/env bash
# The Windows build under wine: the unit and scenario suites on the Windows C runtime, then
# the journeys of nibla32.exe in a console. Usage: run.sh [build-dir]
set -u
cd "$(dirname "$0")/../.."
build=${1:-build-win}
build=$(cd "$build" && pwd)

# A prefix of our own, made afresh: nothing from the machine's wine set-up leaks in.
WINE_HOME=$(mktemp -d)
export WINEPREFIX=$WINE_HOME/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$WINE_HOME"
}
trap cleanup EXIT

timeout 180 wineboot -i >/dev/null 2>&1 || { echo "FAIL: wine could not make its prefix"; exit 1; }
# The services a new prefix starts settle before anything is timed against them.
timeout 120 wine cmd /c exit >/dev/null 2>&1

failed=0
echo "== the PE file of nibla32.exe"
bash tests/windows/pe_check.sh "$build/nibla32.exe" || failed=1
for suite in unit_tests scenario_tests; do
    echo "== $suite.exe under wine"
    if ! (cd "$WINE_HOME" && timeout 600 wine "$build/$suite.exe" --gtest_brief=1); then
        echo "FAIL: $suite.exe"
        failed=1
    fi
done

for journey in tests/windows/*_journey.sh; do
    echo "== $journey"
    bash "$journey" "$build/nibla32.exe" || failed=1
done
exit $failed
