#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and any
# further packages named as arguments; with --run first, only what building
# and running the programs needs (scripts/run.sh). Quiet and quick when
# everything is already there.
set -euo pipefail

# What building the programs and running them needs.
packages=(
  build-essential cmake ninja-build pkg-config
  libwxgtk3.2-dev wx3.2-i18n libboost-dev
  gettext
  # the machine's serial ports, listed by name
  libserialport-dev
  # the archive of readings
  libsqlite3-dev
  # a reading as an Excel workbook
  libxlsxwriter-dev
  # the archive's server home: libpq to reach PostgreSQL
  libpq-dev
  # the archive's web view: its HTTP(S) server and its interface's JSON
  libcpp-httplib-dev nlohmann-json3-dev libssl-dev
  # the manual pages (help2man); the changelog's version and date
  # (dpkg-parsechangelog), both read when the build is configured
  help2man dpkg-dev
  # the window closes itself cleanly on SIGTERM through GLib's main loop
  libglib2.0-dev
  # a quick linker for the many programs of a build (the build takes lld or
  # the system's own linker where it is missing)
  mold
)

# What testing needs besides.
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  python3 unrtf
  # the help pages' check reads the message catalogs
  python3-polib
  # a workbook's tests read it back with openpyxl
  python3-openpyxl
  # the server itself (initdb, pg_ctl, postgres under
  # /usr/lib/postgresql/<version>/bin) for the throwaway clusters the tests
  # start; its own cluster is left alone
  postgresql
  # the browser and driver the web view's tests open it with
  chromium-driver python3-selenium
  # the package's checks (lintian, appstreamcli, desktop-file-validate)
  lintian appstream desktop-file-utils
  # rsvg-convert: redraws the pictures (scripts/draw-pictures.py); the build does not need it
  librsvg2-bin
  # clang with libFuzzer and the sanitizer runtimes, for the fuzz targets
  clang
  libclang-rt-14-dev
  # the window's tests run against a private virtual X server
  xvfb
  xauth
  # a real browser (headless) draws the headless reader's SVG charts in the
  # tests (tests/archive/chartbrowser_test.cpp)
  chromium
)

if [ "${1:-}" = --run ]; then
  shift
else
  packages+=("${test_packages[@]}")
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
