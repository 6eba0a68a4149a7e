#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/screenshot.sh OUT.png [--stats] [application arguments]
#        scripts/screenshot.sh --all DIR [application arguments]
# Builds the application, starts it on a virtual display and saves a PNG of its window.
# --stats: a demo run that records for a while (--demo --record --statistics) with the
# statistics window open over the main window; the shot is the whole screen.
# --all: a demo run that records a capacitor with parasitics, sorted against it
# (--statistics), then opens each window in turn as a user would, by its key:
# DIR/main.png, statistics.png, sweep.png (after a sweep with its fitted model),
# sorting.png and publishing.png, each beside the main window; the pictures of the
# user guide and the README.
# RLC_LOGGER=PATH takes an already built program instead of building one.
set -euo pipefail
usage="usage: $0 OUT.png [--stats] [app args] | $0 --all DIR [app args]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
all=""
if [ "$1" = "--all" ]; then
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  all=1
  out=$(realpath -m "$2"); shift 2
  mkdir -p "$out"
  set -- --demo --record --statistics --demo-part C=100u,esr=50m,esl=50n "$@"
else
  out=$(realpath -m "$1"); shift
fi
stats=""
if [ "${1:-}" = "--stats" ]; then
  stats=1
  shift
  set -- --demo --record --statistics "$@"
fi
cd "$(dirname "$0")/.."
program=${RLC_LOGGER:-}
if [ -z "$program" ]; then
  scripts/deps.sh
  cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRLC_BUILD_TESTS=OFF >/dev/null
  cmake --build build/app >/dev/null
  program=build/app/src/app/rlc-logger
fi

display=:$((90 + RANDOM % 100))
# Room for a tool window beside the main window.
screen=1280x900x24
[ -n "$all" ] && screen=2140x800x24
Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
said=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  [ -n "$said" ] && rm -f "$said"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
said=$(mktemp)
"$program" --report-readings "$@" >"$said" &
app=$!
id=""
for _ in $(seq 100); do
  id=$(xwininfo -root -tree 2>/dev/null | grep -m1 -E 'Регистратор|RLC meters' | awk '{print $1}') || true
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "the window did not appear" >&2; exit 1; }
# Wait until the window shows readings (with --demo a few seconds), or give up
# after SCREENSHOT_TIMEOUT seconds and take the window as it is.
for _ in $(seq $((${SCREENSHOT_TIMEOUT:-15} * 10))); do
  grep -q "readings shown" "$said" && break
  kill -0 "$app" 2>/dev/null || { echo "the application ended" >&2; exit 1; }
  sleep 0.1
done
grep -q "readings shown" "$said" || echo "no readings after ${SCREENSHOT_TIMEOUT:-15} s; capturing anyway" >&2

# The visible windows of the program other than the main one.
others() {
  xdotool search --onlyvisible --pid "$app" 2>/dev/null | while read -r w; do
    [ "$((w))" = "$((id))" ] || echo "$w"
  done
}
# The screen's picture cut to the windows on it.
shoot_screen() {
  /usr/bin/import -window root "$1"
  /usr/bin/convert "$1" -bordercolor black -border 1 -trim +repage "$1"
}
# Presses KEY in the main window, waits for the window it opens and shoots the
# screen after SETTLE seconds; SETUP (a function name) may work the window first.
open_and_shoot() {
  local key=$1 file=$2 settle=$3 setup=${4:-} tool=""
  xdotool windowfocus --sync "$id" key "$key"
  for _ in $(seq 50); do
    tool=$(others | head -1)
    [ -n "$tool" ] && break
    sleep 0.1
  done
  [ -n "$tool" ] || { echo "no window opened on $key" >&2; return 1; }
  [ -n "$setup" ] && "$setup" "$tool"
  sleep "$settle"
  shoot_screen "$out/$file"
  xdotool windowfocus --sync "$tool" key Escape
  for _ in $(seq 50); do [ -z "$(others)" ] && break; sleep 0.1; done
  echo "$out/$file"
}
# The sweep's start button, by its place in the window's left column.
start_sweep() {
  xdotool mousemove --window "$1" 100 668 click 1
}
# Bins typed into the sorting window's first box.
type_bins() {
  xdotool windowfocus --sync "$1" type --delay 20 "0.05%,0.1%,0.2%"
  xdotool key Return
}

if [ -n "$all" ]; then
  sleep "${SCREENSHOT_DELAY:-10}"  # a few rows in the log and the statistics
  /usr/bin/import -window "$id" "$out/main.png"
  echo "$out/main.png"
  # The statistics window was opened at start, sorting against the demo part.
  stats_window=$(others | head -1)
  if [ -n "$stats_window" ]; then
    shoot_screen "$out/statistics.png"
    echo "$out/statistics.png"
    xdotool windowfocus --sync "$stats_window" key Escape
  fi
  # A sweep waits until recording stops.
  xdotool windowfocus --sync "$id" key F5
  sleep 1
  open_and_shoot F8 sweep.png "${SWEEP_SECONDS:-45}" start_sweep
  open_and_shoot F9 sorting.png 8 type_bins
  open_and_shoot ctrl+m publishing.png 2
  exit 0
fi
if [ -n "$stats" ]; then
  sleep "${SCREENSHOT_DELAY:-25}"  # about 25 rows at the meter's 1 s rate
  /usr/bin/import -window root "$out"
else
  sleep 0.3  # the frame that brought them is painted
  /usr/bin/import -window "$id" "$out"
fi
echo "$out"
