#!/usr/bin/env bash
# The Windows build, tested on this Linux machine: installs what is missing,
# builds wxWidgets (MSW) and GoogleTest for mingw-w64 once into a cache
# outside the clone, cross-builds the reporter and its test suites, runs the
# suites under Wine against the simulated unit (which runs natively here and
# is Wine's COM1), checks the headless reader's report against the Linux
# reader's, opens the kept readings' dialog on the reader's readings and
# finds their chart painted (build-windows/readings-windows.png), opens and
# closes the window on a private virtual display (its screenshot is
# build-windows/window-windows.png), packs the operator's zip
# and the installer into build-windows/, and tries the installer: a silent
# install, the installed programs at work, a silent uninstall, the Path,
# the installer in Russian (scripts/windows/install-check.sh; the
# screenshots of the installed window, of its shortcut and of the Russian
# installer are window-installed.png, shortcut-installed.png and
# installer-ru.png in build-windows/screenshots/, or in docs/screenshots/
# with MORVA_REDRAW_SCREENSHOTS=1). The programs' icon and version
# resources are checked with wrestool. The Windows reader reaches an
# archive server over TLS (scripts/windows/server-tls-check.sh). The
# Windows reader's web view serves its archive as the Linux reader's does
# (scripts/windows/serve-check.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
out=$root/build-windows
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
started=$SECONDS
source scripts/xvfb.sh

stamp() { echo "== $* ($(( SECONDS - started )) s)"; }

stamp "packages"
bash scripts/windows/setup-windows.sh

stamp "wxWidgets for Windows"
wx_prefix=$(bash scripts/windows/build-wx-msw.sh | tail -n 1)
stamp "GoogleTest for Windows"
gtest_prefix=$(bash scripts/windows/build-googletest.sh | tail -n 1)
sqlite_prefix=$(bash scripts/windows/build-sqlite-msw.sh | tail -n 1)
stamp "OpenSSL for Windows"
openssl_prefix=$(bash scripts/windows/build-openssl-msw.sh | tail -n 1)
stamp "libpq for Windows"
libpq_prefix=$(bash scripts/windows/build-libpq-msw.sh | tail -n 1)
stamp "libxlsxwriter for Windows"
xlsxwriter_prefix=$(bash scripts/windows/build-xlsxwriter-msw.sh | tail -n 1)
stamp "cpp-httplib and nlohmann-json for Windows"
httplib_prefix=$(bash scripts/windows/build-httplib-msw.sh | tail -n 1)
echo "wxWidgets: $wx_prefix"
echo "GoogleTest: $gtest_prefix"
echo "SQLite: $sqlite_prefix"
echo "OpenSSL: $openssl_prefix"
echo "libpq: $libpq_prefix"
echo "libxlsxwriter: $xlsxwriter_prefix"
echo "cpp-httplib and nlohmann-json: $httplib_prefix"

# The screenshots that the README shows are redrawn only
# when asked; otherwise a run leaves the tracked ones as they are.
if [ "${MORVA_REDRAW_SCREENSHOTS:-0}" = 1 ]; then
  shots=$root/docs/screenshots
else
  shots=$out/screenshots
fi
mkdir -p "$shots"

stamp "native simulator, reader and test cluster"
# The Linux test command's tree, configured as it configures it: after that
# command (as in CI) these are built already.
host_tree=$root/build
cmake -S . -B "$host_tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVA_WERROR=ON -DMORVA_LINE_TABLES=ON \
  -DMORVA_BUILD_TESTS=ON -DMORVA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$host_tree" -j "$jobs" --target morva_unit_sim morva_reporter_cli morva_tls_cluster

# A private Wine prefix for this run, one wineserver for all of it.
export WINEPREFIX=$out/wineprefix
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$out"

sim=""
sim_out=$(mktemp)
xvfb_pid=""
cleanup() {
  # The wineserver first: it holds the simulator's pseudo-terminal and the
  # display's connections. It is gone when -w returns.
  wineserver -k 2>/dev/null || true
  timeout 60 wineserver -w 2>/dev/null || true
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -f "$sim_out"
}
trap cleanup EXIT

stamp "virtual display"
# Wine's desktop takes the display its first program finds, for the life of
# the wineserver: the private display is there before Wine starts, and the
# window of the window check appears on it, never on the desktop of whoever
# runs this script.
start_xvfb 1024x768x24
echo "Virtual display $DISPLAY"

stamp "simulated unit"
# The sample memory as it is: a table without records would be reported as
# its header alone by both readers.
"$host_tree/tools/morva_unit_sim" --control --memory tools/sample-memory.txt >"$sim_out" &
sim=$!
for _ in $(seq 200); do
  [ "$(wc -l <"$sim_out")" -ge 2 ] && break
  kill -0 "$sim" 2>/dev/null || { echo "the simulated unit did not start" >&2; exit 1; }
  sleep 0.05
done
pty=$(sed -n 1p "$sim_out")
control=$(sed -n 2p "$sim_out")
[ -n "$pty" ] && [ -n "$control" ] || { echo "the simulated unit did not start" >&2; exit 1; }
echo "Simulated unit on $pty, control port $control"

stamp "Wine prefix"
wineboot -i >/dev/null 2>&1 || true
# Wine's own fonts (Tahoma's stand-in, Marlett for the caption buttons) in
# the prefix's Fonts folder, where Windows has them: windows look as they do
# on Windows.
ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
# The user's folders of the prefix (Documents, Desktop, ...) are its own, not
# links into this machine's home: what the programs write there stays in it.
for folder in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$folder" ]; then
    rm "$folder"
    mkdir "$folder"
  fi
done
# COM1 is the simulator's line; COM3 is a port without a line (a Unix
# socket, which no program can open as a port). Wine maps its COM ports when
# it starts, so the keys go in before any port is opened and the server
# starts again.
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$pty" /f >/dev/null
no_line=$out/no-line.sock
rm -f "$no_line"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$no_line"
wine reg add 'HKLM\Software\Wine\Ports' /v COM3 /t REG_SZ /d "$no_line" /f >/dev/null
# Both as devices of the ports class with Cyrillic friendly names, as a
# Russian Windows names them: COM1 a USB adapter, COM3 a built-in port.
# The names go in through a UTF-16 registry file, whatever this shell's
# locale; the lists of hardware ids through reg.
com1_name='Преобразователь USB'
com3_name='Порт без линии'
enum_key='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum'
com1_key="$enum_key\\USB\\VID_0403&PID_6001\\MORVA0001"
com3_key="$enum_key\\ACPI\\PNP0501\\MORVA0003"
port_entry() { # KEY FRIENDLY_NAME COM
  printf '[%s]\r\n"ClassGUID"="{4d36e978-e325-11ce-bfc1-08002be10318}"\r\n"Class"="Ports"\r\n' "$1"
  printf '"FriendlyName"="%s (%s)"\r\n\r\n[%s\\Device Parameters]\r\n"PortName"="%s"\r\n\r\n' "$2" "$3" "$1" "$3"
}
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  port_entry "$com1_key" "$com1_name" COM1
  port_entry "$com3_key" "$com3_name" COM3
} | iconv -f UTF-8 -t UTF-16 >"$out/ports.reg"
wine reg import "$(winepath -w "$out/ports.reg")" >/dev/null 2>&1
wine reg add "$com1_key" /v HardwareID /t REG_MULTI_SZ /d 'USB\VID_0403&PID_6001&REV_0600\0USB\VID_0403&PID_6001' /f >/dev/null
wine reg add "$com3_key" /v HardwareID /t REG_MULTI_SZ /d 'ACPI\PNP0501' /f >/dev/null
wineserver -w
wineserver -p
# The first program starts Wine's background services, and they inherit its
# standard output: a throwaway program takes that role, so that the test
# discovery and ctest, which read their programs' output to its end, are not
# left waiting on services that never end.
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
com1=$(readlink "$WINEPREFIX/dosdevices/com1" || true)
if [ "$com1" != "$pty" ]; then
  echo "Wine's COM1 is '$com1', not the simulator's $pty" >&2
  exit 1
fi

stamp "cross build"
cmake -S . -B "$out/cross" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVA_WERROR=ON -DMORVA_LINE_TABLES=ON -DMORVA_BUILD_BENCHMARKS=OFF \
  -DMORVA_WX_PREFIX="$wx_prefix" -DMORVA_GTEST_PREFIX="$gtest_prefix" \
  -DMORVA_SQLITE_PREFIX="$sqlite_prefix" -DMORVA_OPENSSL_PREFIX="$openssl_prefix" \
  -DMORVA_LIBPQ_PREFIX="$libpq_prefix" -DMORVA_XLSXWRITER_PREFIX="$xlsxwriter_prefix" \
  -DMORVA_HTTPLIB_PREFIX="$httplib_prefix" >/dev/null
cmake --build "$out/cross" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/cross/CMakeCache.txt")

stamp "resources of the programs"
bash scripts/windows/resource-check.sh "$out/cross/morva_reporter.ico" "$version" --named \
  "$out/cross/app/morva_reporter.exe" "$out/cross/cli/morva_reporter_cli.exe"

stamp "headless reader under Wine"
bash scripts/windows/compare-reader.sh "$host_tree/cli/morva_reporter_cli" \
  "$out/cross/cli/morva_reporter_cli.exe" "$pty" "$out/reader"

stamp "kept readings' dialog under Wine"
# On the readings the Windows reader just kept, before the suites below keep
# theirs: the newest is the sample's, whose first table has dates to chart.
bash scripts/windows/readings-check.sh "$out/cross/app/morva_reporter.exe" "$out/readings-windows.png"

stamp "web view under Wine"
# The Windows reader serves the archive it kept as the Linux reader serves it.
bash scripts/windows/serve-check.sh "$out/cross/cli/morva_reporter_cli.exe" "$host_tree/cli/morva_reporter_cli" \
  "$out/serve"

stamp "ports under Wine"
# The reader lists the COM ports that Wine provides, among them COM1 and
# COM3 with their Cyrillic names intact and COM1's USB ids.
ports_out=$(mktemp)
if ! wine "$out/cross/cli/morva_reporter_cli.exe" ports >"$ports_out" 2>&1 </dev/null; then
  cat "$ports_out" >&2
  rm -f "$ports_out"
  echo "morva_reporter_cli ports failed under Wine" >&2
  exit 1
fi
ports_listed=$(tr -d '\r' <"$ports_out")
rm -f "$ports_out"
echo "$ports_listed"
for line in "$(printf 'COM1\tCOM1\t\t%s\t0403:6001' "$com1_name")" "$(printf 'COM3\tCOM3\t\t%s\t' "$com3_name")"; do
  if ! grep -qxF -e "$line" <<<"$ports_listed"; then
    echo "morva_reporter_cli ports did not list: $line" >&2
    exit 1
  fi
done

stamp "a port that does not open, under Wine"
# Clearing COM3 fails; the reader names the port with its Cyrillic name
# before and in its result, and the system's reason follows.
if clear_err=$(wine "$out/cross/cli/morva_reporter_cli.exe" clear --port COM3 --yes 2>&1 >/dev/null </dev/null); then
  echo "clearing a port without a line succeeded under Wine" >&2
  exit 1
fi
clear_err=$(tr -d '\r' <<<"$clear_err")
echo "$clear_err"
com3_label="COM3 – $com3_name"
for line in "Serial port: $com3_label" "MORVA_Reporter: Fault while cleaning unit memory: $com3_label" \
  "Serial port error"; do
  if ! grep -qxF -e "$line" <<<"$clear_err"; then
    echo "clearing COM3 did not say: $line" >&2
    exit 1
  fi
done
if ! grep -q '^COM3 cannot be opened: .' <<<"$clear_err"; then
  echo "clearing COM3 did not give the system's reason" >&2
  exit 1
fi

stamp "an archive server under Wine"
# libpq works in the Windows reader: a server on this machine that is not
# there is named without its password and refused with the system's
# reason.
check_server_refusal() { # PLACE EXPECTED...
  local place=$1 err
  shift
  if err=$(wine "$out/cross/cli/morva_reporter_cli.exe" archive list --archive "$place" 2>&1 >/dev/null </dev/null); then
    echo "archive list of $place succeeded under Wine" >&2
    exit 1
  fi
  err=$(tr -d '\r' <<<"$err")
  echo "$err"
  for expected in "$@"; do
    grep -qF -e "$expected" <<<"$err" || { echo "archive list of $place did not say: $expected" >&2; exit 1; }
  done
  ! grep -qF "s3cret" <<<"$err" || { echo "archive list showed the password" >&2; exit 1; }
}
check_server_refusal "postgresql://lab:s3cret@127.0.0.1:1/readings" \
  "The archive postgresql://lab@127.0.0.1:1/readings cannot be read: the archive server cannot be reached:"

stamp "an archive server over TLS under Wine"
bash scripts/windows/server-tls-check.sh "$out/cross/cli/morva_reporter_cli.exe" "$host_tree/cli/morva_reporter_cli" \
  "$host_tree/tests/support/morva_tls_cluster" "$out/server-tls"

stamp "tests under Wine"
export MORVA_UNIT_CONTROL=$control
export MORVA_UNIT_PORT=COM1
# The ports registered above, for the suites that check the port list.
export MORVA_REGISTERED_PORTS=1
# One simulated unit for every suite: one test at a time.
ctest --test-dir "$out/cross" -j 1 --output-on-failure

stamp "window under Wine"
rm -f "$out/window-windows.png"
bash scripts/windows/window-check.sh "$out/cross/app/morva_reporter.exe" "$out/window-windows.png"
# The README's picture is a copy, changed only when asked.
if cmp -s "$out/window-windows.png" docs/screenshots/window-windows.png; then
  echo "The window looks as docs/screenshots/window-windows.png shows it"
elif [ "${MORVA_REDRAW_SCREENSHOTS:-0}" = 1 ]; then
  cp "$out/window-windows.png" docs/screenshots/window-windows.png
  echo "docs/screenshots/window-windows.png redrawn"
else
  echo "The window's screenshot differs from docs/screenshots/window-windows.png;" \
    "run with MORVA_REDRAW_SCREENSHOTS=1 if the change is meant"
fi

stamp "package and installer"
WX_MSW_PREFIX=$wx_prefix bash scripts/windows/package.sh "$out/cross" "$out" | tee "$out/package.log"
installer=$(tail -n 1 "$out/package.log")

stamp "installer under Wine"
bash scripts/windows/install-check.sh "$installer" "$host_tree/cli/morva_reporter_cli" "$pty" "$out" \
  "$shots/window-installed.png" "$out/cross/morva_reporter.ico" "$version"

stamp "done"
