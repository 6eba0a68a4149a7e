#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Proves the toolkit-free core portable to Windows: cross-builds the core
# libraries and their unit tests with MinGW-w64 (-Werror) and runs every unit
# binary under Wine in a prefix of its own, once in the default locale (code page 1252) and
# once in a Russian locale (code page 1251). The last line is "N passed,
# M failed"; the exit status is 0 only when nothing failed.
# usage: scripts/windows-core.sh [BUILD_FOLDER]   (default build/windows-core)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$(mkdir -p "${1:-build/windows-core}" && cd "${1:-build/windows-core}" && pwd)

packages=(g++-mingw-w64-x86-64-posix wine64 googletest libz-mingw-w64-dev libeigen3-dev cmake ninja-build locales)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The cross compiler finds only the target's libraries; pkg-config must not
# offer the host's.
cat >"$build/mingw-w64.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained .exe per test binary: no MinGW DLLs to put beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
EOF
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# No optimisation and no debug information: built to be run once, quickly.
PKG_CONFIG_LIBDIR=/nonexistent cmake -S "$source" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$build/mingw-w64.cmake" -DCMAKE_BUILD_TYPE= \
  -DRLC_CORE_ONLY=ON -DRLC_BUILD_BENCH=OFF -DRLC_WERROR=ON -DZLIB_USE_STATIC_LIBS=ON \
  -DRLC_GTEST_SOURCE=/usr/src/googletest -DEigen3_DIR=/usr/share/eigen3/cmake "${launcher[@]}" >/dev/null
nice ninja -C "$build" -j2 >"$build/ninja.log" || { tail -50 "$build/ninja.log"; exit 1; }

# A prefix of our own, made once; no Mono or Gecko is needed for a console program.
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
# Wine's own background processes start here, away from any pipe of ours
# (they would hold it open); the server stays up between the test binaries.
"$wineserver" -p >/dev/null 2>&1 </dev/null
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine" wineboot -i >/dev/null 2>&1 </dev/null || true

# Wine takes its code page from the system locale, which need not be installed here.
export LOCPATH=$build/locale
[ -d "$LOCPATH/ru_RU.UTF-8" ] || { mkdir -p "$LOCPATH" && localedef -i ru_RU -f UTF-8 "$LOCPATH/ru_RU.UTF-8"; }

passed=0
failed=0
skipped=0
run() {  # run LANG-VALUE: every unit binary once in that locale
  local exe log out p f s
  for exe in "$build"/tests/unit/unit_*.exe; do
    log=$build/$(basename "$exe" .exe).$1.log
    (cd "$build" && LANG=$1 LC_ALL= "$wine" "$exe" --gtest_color=no >"$log" 2>&1 </dev/null) || true
    out=$(<"$log")
    p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' <<<"$out")
    f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' <<<"$out")
    s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' <<<"$out")
    if [ -z "$p" ]; then
      # No summary: the binary did not run to its end.
      echo "$(basename "$exe") (LANG=$1) stopped early:"
      tail -20 <<<"$out"
      f=$((${f:-0} + 1))
    elif [ -n "$f" ]; then
      echo "$(basename "$exe") (LANG=$1):"
      grep '^\[  FAILED  \]' <<<"$out" || true
    fi
    passed=$((passed + ${p:-0}))
    failed=$((failed + ${f:-0}))
    skipped=$((skipped + ${s:-0}))
  done
}
run C.UTF-8
run ru_RU.UTF-8
echo "skipped: $skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
