#!/usr/bin/env bash
# Builds the libraries of the Windows build into their cache
# (scripts/windows/cached-build.sh), side by side: the toolkit, GoogleTest,
# SQLite, OpenSSL then libpq (which is built on it), libxlsxwriter,
# cpp-httplib with nlohmann-json. Each runs its own configure, which uses one
# core, while the others compile. A library already in the cache costs
# nothing. Each build's output goes to $MORVA_CACHE's build log; its time is
# printed when it ends. CI starts this before the Linux test command, at the
# lowest priority, so that the libraries build on what the tests leave idle
# (.ci/run).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

chains=(
  "build-wx-msw.sh"
  "build-googletest.sh build-sqlite-msw.sh build-xlsxwriter-msw.sh build-httplib-msw.sh"
  "build-openssl-msw.sh build-libpq-msw.sh"
)

run_chain() { # SCRIPT...
  local script started
  for script in "$@"; do
    started=$SECONDS
    bash "$here/$script" >/dev/null
    echo "$script: $((SECONDS - started)) s"
  done
}

pids=()
for chain in "${chains[@]}"; do
  # shellcheck disable=SC2086 # a chain is a list of script names
  run_chain $chain &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit "$status"
