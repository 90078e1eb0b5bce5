#!/usr/bin/env bash
# Where a test run's time went: for each build tree named (default: build
# and build-asan), the tests' time of their own in all and the 20 tests that
# took longest, from the JUnit file that the test command has ctest write
# (<tree>/ctest-junit.xml). With --run first, runs the test command and then
# prints its phases' times too.
#   bash scripts/time-tests.sh            # after scripts/test.sh
#   bash scripts/time-tests.sh --run      # the test command, timed
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --run ]; then
  shift
  exec bash scripts/test.sh
fi
(($#)) || set -- build build-asan

for tree in "$@"; do
  python3 - "$tree" "$tree/ctest-junit.xml" <<'EOF'
import sys
import xml.etree.ElementTree as ET

tree, path = sys.argv[1], sys.argv[2]
try:
    cases = [(float(c.get("time", 0)), c.get("name", "?")) for c in ET.parse(path).getroot().iter("testcase")]
except (OSError, ET.ParseError) as e:
    print(f"== {tree}: no test times ({e})")
    sys.exit(0)
cases.sort(reverse=True)
total = sum(t for t, _ in cases)
print(f"== {tree}: {len(cases)} tests, {total:.0f} s of their own; the 20 longest ==")
for seconds, name in cases[:20]:
    # A parameterised test's name ends with its parameter's bytes.
    print(f"{seconds:8.2f} s  {name.split('  #')[0]}")
EOF
done
