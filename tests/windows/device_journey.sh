#!/usr/bin/env bash
# The Windows console device's own checks (win32_device_check.exe, beside nibla32.exe), run
# in a small console so that the 50 x 20 minimum has to grow it.
# Usage: device_journey.sh path/to/nibla32.exe
check=$(cd "$(dirname "$1")" && pwd)/win32_device_check.exe
source "$(dirname "$0")/lib.sh"
win_start 40 15

e2e_run "wine $check --gtest_brief=1 >check.log 2>&1; echo \$? >check.rc"
for _ in $(seq 1 600); do [ -s check.rc ] && break; sleep 0.1; done
[ "$(cat check.rc 2>/dev/null)" = 0 ]
e2e_expect "device checks in a console" $? "$(cat check.log)"
exit $E2E_FAIL
